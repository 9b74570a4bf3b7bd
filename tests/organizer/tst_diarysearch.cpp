// The diary's search over the folded copy of each note: the copy follows
// every write the program makes, and a search finds notes whatever wrote
// them (the program, an older program without the copy, a write behind the
// program's back), case and Polish letters aside on both sides.

#include "application.h"
#include "datamodule.h"
#include "diary.h"
#include "diarypage.h"
#include "programhelpers.h"
#include "startedprogram.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Reads a note's folded search copy; it is null when no copy is stored.
QVariant searchCopy(StartedProgram &program, int id)
{
    return program.scalar(QStringLiteral("select do_szukania from org where id = %1").arg(id));
}

// Looks a note up by its exact title. If the query fails or finds nothing, qFatal ends the whole
// run.
int noteId(StartedProgram &program, const QString &title)
{
    QSqlQuery query(program.db());
    query.prepare(QStringLiteral("select id from org where tytul = ?"));
    query.addBindValue(title);
    if (!query.exec() || !query.next())
        qFatal("no such note");
    return query.value(0).toInt();
}

// A note added through "Dodaj notatkę" on the calendar's day.
void addInDialog(StartedProgram &program, const Diary &page, const QString &title, const QString &text)
{
    // Queued before the click because the dialog runs as a modal. The handler assumes the modal is
    // the note dialog, fills it in and confirms it.
    program.answers.then([&](QWidget *modal) {
        auto *dialog = static_cast<NoteDialog *>(modal);
        typeText(titleEdit(dialog), title);
        typeText(textMemo(dialog), text);
        dialog->confirmButton()->click();
    });
    page.AdvGlowButton7->click();
    // Zero pending answers shows that the dialog did open and that the handler ran.
    QCOMPARE(program.answers.pending(), 0);
}

// The only note of a day given a new title through "Edytuj notatkę".
void retitleInDialog(StartedProgram &program, const Diary &page, const QDate &day, const QString &title)
{
    clickDay(page, day);
    // Unlike the add dialog, no answer is queued here: the dialog is checked as visible right
    // after the click and as hidden once confirmed.
    page.AdvGlowButton9->click();
    NoteDialog *dialog = program.app->Tnotatka;
    QVERIFY(dialog->isVisible());
    replaceText(titleEdit(dialog), title);
    dialog->confirmButton()->click();
    QVERIFY(!dialog->isVisible());
}

} // namespace

class TestDiarySearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyWriteKeepsTheCopy();
    void findsNotesHoweverWritten_data();
    void findsNotesHoweverWritten();
    void anEmptySearchShowsTheDay();
    void aNoteChangedAfterASearchIsFoundAsItIsNow_data();
    void aNoteChangedAfterASearchIsFoundAsItIsNow();
    void aFoundNoteTakesTextTypedIntoTheMemo();
    void heldNotesAreSearchedOnTheKey();
};

void TestDiarySearch::everyWriteKeepsTheCopy()
{
    StartedProgram program;
    const QDate day(2026, 3, 2);
    const QDate other(2026, 3, 3);
    // Stored before the school starts and outside the program, so this note has no search copy
    // (checked at 357).
    storeNote(program, other, "Zebranie", "Sala 12");
    program.startSchool();
    Diary page(program);

    // The clicked day is the day the new note gets.
    clickDay(page, day);
    addInDialog(program, page, "Mały ŻÓŁW", "Wycieczka do Łodzi");
    const int added = noteId(program, "Mały ŻÓŁW");
    // The copy is the title and the text, lower-cased, with Polish letters folded to plain ones
    // and joined by a newline: "Mały ŻÓŁW" becomes "maly zolw".
    QCOMPARE(searchCopy(program, added).toString(), QStringLiteral("maly zolw\nwycieczka do lodzi"));

    // A note stored without the copy gets it when the program edits it.
    const int edited = noteId(program, "Zebranie");
    QVERIFY(searchCopy(program, edited).isNull());
    retitleInDialog(program, page, other, "Zebranie w Gdańsku");
    // The program's edit writes the copy from the new title and the stored text "Sala 12".
    QCOMPARE(searchCopy(program, edited).toString(), QStringLiteral("zebranie w gdansku\nsala 12"));

    // Text typed into the details memo beside the list.
    clickDay(page, day);
    page.DBAdvMemo1->moveCursor(QTextCursor::End);
    typeText(page.DBAdvMemo1, " i Żyrardowa");
    // Moving to another day stores the memo's edit, and with it the new copy.
    clickDay(page, other);
    QCOMPARE(searchCopy(program, added).toString(), QStringLiteral("maly zolw\nwycieczka do lodzi i zyrardowa"));

    // Written behind the program's back: no stale copy is left.
    QSqlQuery query(program.db());
    QVERIFY(query.exec(QStringLiteral("update org set tytul = 'Inny' where id = %1").arg(added)));
    // A direct SQL update leaves the copy null, so no out-of-date copy remains.
    QVERIFY(searchCopy(program, added).isNull());
}

void TestDiarySearch::findsNotesHoweverWritten_data()
{
    // Each row's notes are made by findsNotesHoweverWritten: five stored without a copy, one added
    // on 2026-05-03 and Zebranie retitled.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found"); // newest first
    QTest::newRow("stored without copy, capitals") << "ŻÓŁW" << QStringList{"Żółw w łazience"};
    QTest::newRow("stored without copy, no Polish letters") << "zolw lazience" << QStringList{"Żółw w łazience"};
    // "GESLA" matches "gęślą" in the text once both sides are folded.
    QTest::newRow("stored without copy, its text") << "GESLA" << QStringList{"Żółw w łazience"};
    QTest::newRow("added, no Polish letters") << "lodzi" << QStringList{"Wycieczka do Łodzi"};
    QTest::newRow("added, Polish capitals") << "ŁODZI" << QStringList{"Wycieczka do Łodzi"};
    QTest::newRow("added, its text") << "wyjazdu" << QStringList{"Wycieczka do Łodzi"};
    QTest::newRow("edited, new title") << "losos" << QStringList{"Dvořák i ŁOSOŚ"};
    QTest::newRow("edited, other Latin letters") << "DVORAK" << QStringList{"Dvořák i ŁOSOŚ"};
    // The retitled note is no longer found by its old title.
    QTest::newRow("edited, old title gone") << "zebranie" << QStringList{};
    QTest::newRow("words in title and text of several") << "plan" << QStringList{"Wycieczka do Łodzi", "Rada"};
    // Each typed word must be in the same note; here they are split between two notes, so nothing
    // is found.
    QTest::newRow("words of different notes") << "wyjazdu rada" << QStringList{};
    // The % is matched as a character, not as a wildcard, so only Rada's "100%" matches.
    QTest::newRow("percent sign taken as it is") << "100%" << QStringList{"Rada"};
    // The underscore does not stand for any one character, so "a_b" finds nothing.
    QTest::newRow("underscore taken as it is") << "a_b" << QStringList{};
    QTest::newRow("underscore found as it is") << "WARIANT_B" << QStringList{"Narada"};
    // "Łódź" folds to "lodz". That matches the added note's "Łodzi" and the copy-less "Lodz
    // kaliska", newest first.
    QTest::newRow("Polish letters typed, stored without") << "Łódź" << QStringList{"Wycieczka do Łodzi", "Lodz kaliska"};
    // The quote marks match the retitled note's text, Pan O'Hara: "tak".
    QTest::newRow("apostrophe") << "o'hara" << QStringList{"Dvořák i ŁOSOŚ"};
    QTest::newRow("double quotes") << "\"tak\"" << QStringList{"Dvořák i ŁOSOŚ"};
    QTest::newRow("double quote alone") << "\"" << QStringList{"Dvořák i ŁOSOŚ"};
}

void TestDiarySearch::findsNotesHoweverWritten()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    StartedProgram program;
    storeNote(program, QDate(2026, 3, 1), "Żółw w łazience", "Zażółć gęślą jaźń");
    storeNote(program, QDate(2026, 4, 2), "Rada", "Plan pracy na 100% semestru");
    storeNote(program, QDate(2026, 4, 3), "Zebranie", "Pan O'Hara: \"tak\"");
    storeNote(program, QDate(2026, 2, 1), "Lodz kaliska");
    storeNote(program, QDate(2026, 1, 1), "Narada", "Gdyby nie wariant_b");
    program.startSchool();
    Diary page(program);
    clickDay(page, QDate(2026, 5, 3));
    addInDialog(program, page, "Wycieczka do Łodzi", "Plan wyjazdu");
    // The retitled note is the one first stored as Zebranie on 2026-04-03.
    retitleInDialog(program, page, QDate(2026, 4, 3), "Dvořák i ŁOSOŚ");

    typeText(program.named<QLineEdit>("searchEdit"), typed);
    // Waits, because the search is not required to run at once.
    QTRY_VERIFY(program.app->diaryPage->isSearching());
    // Reads titles from the data set, so the grid's columns do not matter.
    QCOMPARE(listedTitles(program), found);
}

void TestDiarySearch::anEmptySearchShowsTheDay()
{
    StartedProgram program;
    storeNote(program, QDate(2026, 3, 1), "Rada");
    storeNote(program, QDate(2026, 3, 2), "Rada druga");
    program.startSchool();
    Diary page(program);
    clickDay(page, QDate(2026, 3, 1));
    auto *search = program.named<QLineEdit>("searchEdit");
    typeText(search, "rada");
    QTRY_VERIFY(program.app->diaryPage->isSearching());
    // Newest first: 3 March comes before 1 March.
    QCOMPARE(listedTitles(program), (QStringList{"Rada druga", "Rada"}));
    // Blanks only: the notes of the day again, the day of the note found
    // first.
    search->selectAll();
    // Blanks count as an empty search. The calendar goes to the day of the first note found (2
    // March), so only that day's note is listed.
    typeText(search, "   ");
    QTRY_VERIFY(!program.app->diaryPage->isSearching());
    QCOMPARE(page.MonthCalendar1->selectedDate(), QDate(2026, 3, 2));
    QCOMPARE(listedTitles(program), QStringList{"Rada druga"});
}

void TestDiarySearch::aNoteChangedAfterASearchIsFoundAsItIsNow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("typed");  // searched before the change and after it
    QTest::addColumn<QStringList>("found"); // after the change, newest first
    // Pies Reksio becomes Kot Bonifacy on 2 March, listed before Filemon on 1 March.
    QTest::newRow("retitled in the dialog") << "retitle" << "kot" << QStringList{"Kot Bonifacy", "Kot Filemon"};
    QTest::newRow("text typed into the memo") << "memo" << "mysz" << QStringList{"Kot Filemon"};
    QTest::newRow("added in the dialog") << "add" << "kot" << QStringList{"Kotka Psotka", "Kot Filemon"};
    // Filemon is deleted, and Pies Reksio does not match "kot".
    QTest::newRow("deleted") << "delete" << "kot" << QStringList{};
}

void TestDiarySearch::aNoteChangedAfterASearchIsFoundAsItIsNow()
{
    QFETCH(QString, change);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    StartedProgram program;
    storeNote(program, QDate(2026, 3, 1), "Kot Filemon", "Na strychu");
    storeNote(program, QDate(2026, 3, 2), "Pies Reksio");
    program.startSchool();
    Diary page(program);
    auto *search = program.named<QLineEdit>("searchEdit");
    const auto searchFor = [&](const QString &text) {
        typeText(search, text);
        QTRY_VERIFY(program.app->diaryPage->isSearching());
    };
    // Searches once before the change, so that the second search must show the change rather than
    // the earlier result.
    searchFor(typed);
    search->clear();
    QTRY_VERIFY(!program.app->diaryPage->isSearching());

    if (change == "retitle") {
        retitleInDialog(program, page, QDate(2026, 3, 2), "Kot Bonifacy");
    } else if (change == "memo") {
        clickDay(page, QDate(2026, 3, 1));
        page.DBAdvMemo1->moveCursor(QTextCursor::End);
        typeText(page.DBAdvMemo1, " i mysz");
        // Moving to another day stores the memo text.
        clickDay(page, QDate(2026, 3, 2));
    } else if (change == "add") {
        clickDay(page, QDate(2026, 3, 5));
        addInDialog(program, page, "Kotka Psotka", "");
    } else if (change == "delete") {
        clickDay(page, QDate(2026, 3, 1));
        QString asked;
        // Answers the delete confirmation with its OK button and keeps the question text in asked.
        program.answers.then(answerQuestion("okButton", asked));
        page.AdvGlowButton8->click();
        QCOMPARE(program.answers.pending(), 0);
    }
    searchFor(typed);
    QCOMPARE(listedTitles(program), found);
    // Only the modals answered above may have appeared.
    QCOMPARE(program.answers.unexpected(), 0);
}

// The notes found are shown from the notes held: they stay writable, and what
// is typed into one is stored and searched as it is now.
void TestDiarySearch::aFoundNoteTakesTextTypedIntoTheMemo()
{
    StartedProgram program;
    storeNote(program, QDate(2026, 3, 1), "Kot Filemon", "Na strychu");
    storeNote(program, QDate(2026, 3, 2), "Kot Bonifacy");
    program.startSchool();
    Diary page(program);
    auto *search = program.named<QLineEdit>("searchEdit");
    typeText(search, "kot");
    QTRY_VERIFY(program.app->diaryPage->isSearching());
    QCOMPARE(listedTitles(program), (QStringList{"Kot Bonifacy", "Kot Filemon"}));

    // Row 1 of the results is Kot Filemon, the older note; the memo then edits it.
    program.app->ndb->qorg->moveTo(1);
    page.DBAdvMemo1->moveCursor(QTextCursor::End);
    typeText(page.DBAdvMemo1, " i mysz");
    search->selectAll();
    typeText(search, "mysz");
    // Changing the search stores the typed text, so the new search finds it; QTRY waits for the
    // result.
    QTRY_COMPARE(listedTitles(program), QStringList{"Kot Filemon"});
    // The stored text now includes the words typed into the found note.
    QVERIFY(storedNotes(program).contains(note(QDate(2026, 3, 1), "Kot Filemon", "Na strychu i mysz")));
    QCOMPARE(program.answers.unexpected(), 0);
}

// With every note held, the search runs as the key arrives, with no pause
// first: one pass of the event loop after the last key shows the notes
// found.
void TestDiarySearch::heldNotesAreSearchedOnTheKey()
{
    StartedProgram program;
    storeNote(program, QDate(2026, 3, 1), "Rada");
    storeNote(program, QDate(2026, 3, 2), "Zebranie");
    program.startSchool();
    Diary page(program);
    auto *search = program.named<QLineEdit>("searchEdit");
    typeText(search, "rad");
    // A single pass with no QTRY: the search must already be done, with no delay timer involved.
    QCoreApplication::processEvents();
    QVERIFY(program.app->diaryPage->isSearching());
    QCOMPARE(listedTitles(program), QStringList{"Rada"});
}

QTEST_MAIN(TestDiarySearch)
#include "tst_diarysearch.moc"
