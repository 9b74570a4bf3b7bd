// "Najbliższe terminy": what falls due in the coming two weeks, read from
// the notes, the contracts, the renovations and the loans, and the panel
// that lists it beside the calendar.

#include "application.h"
#include "diary.h"
#include "diarypage.h"
#include "duedates.h"
#include "loanspage.h"
#include "mainwindow.h"
#include "programhelpers.h"
#include "startedprogram.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

class TestDueDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dueWithinTwoWeeks();
    void finishedRenovationsLeftOut_data();
    void finishedRenovationsLeftOut();
};

void TestDueDates::dueWithinTwoWeeks()
{
    // The edges of the range with a "today" of the test's own.
    StartedProgram program;
    // This today is passed to dueItems directly; the program's own date plays no part until the
    // panel below.
    const QDate today(2026, 12, 12);
    storeNote(program, today.addDays(-1), "Wczoraj");
    storeNote(program, today, "Dziś");
    storeNote(program, today.addDays(14), "Za dwa tygodnie");
    // The range runs from today to today plus 14, both included, so the days at -1 and +15 drop
    // out.
    storeNote(program, today.addDays(15), "Za daleko");
    {
        QSqlQuery query(program.db());
        query.prepare("insert into pracownicy (nazwisko, imie, zatrudnionydo) values (?, ?, ?)");
        // Kowal's contract ends 20 days out, beyond the range.
        for (const auto &[surname, day] : {std::pair{"Nowak", today.addDays(3)}, std::pair{"Kowal", today.addDays(20)}}) {
            query.addBindValue(QString::fromUtf8(surname));
            query.addBindValue(QStringLiteral("Anna"));
            query.addBindValue(day);
            QVERIFY(query.exec());
        }
        query.prepare("insert into remonty (obiekt, planowanytermin) values (?, ?)");
        query.addBindValue(QStringLiteral("Sala gimnastyczna"));
        query.addBindValue(today.addDays(14));
        QVERIFY(query.exec());
        // Books: one overdue, two due the day after tomorrow, one returned
        // and one due too late to count.
        query.prepare("insert into wypozyczenia (idk, uczen, termin, data_zwr) values (?, 'Uczeń', ?, ?)");
        // Book 1 is overdue and is shown on today's line as a count. Books 2 and 3 share one line
        // with a count of 2. Book 4 is skipped because it was returned, and book 5 falls outside
        // the range.
        for (const auto &[book, due, returned] : {std::tuple{1, today.addDays(-3), QDate()},
                                                  std::tuple{2, today.addDays(2), QDate()},
                                                  std::tuple{3, today.addDays(2), QDate()},
                                                  std::tuple{4, today.addDays(1), today},
                                                  std::tuple{5, today.addDays(15), QDate()}}) {
            query.addBindValue(book);
            query.addBindValue(due);
            query.addBindValue(returned);
            QVERIFY(query.exec());
        }
    }
    program.startSchool();

    QStringList lines;
    for (const DueItem &item : dueItems(*program.app->ndb->ZConnection1, today))
        lines << dueWhen(item.day, today) + " | " + item.what;
    const QString inTwoWeeks = dateText(today.addDays(14));
    // Lines are ordered by day. Within a day the overdue books come before the note, and the note
    // comes before the renovation. dueWhen words the gap as "dziś", "pojutrze" or "za N dni".
    QCOMPARE(lines, (QStringList{dateText(today) + ", dziś | Książki po terminie zwrotu: 1",
                                 dateText(today) + ", dziś | Dziś",
                                 dateText(today.addDays(2)) + ", pojutrze | Termin zwrotu książek: 2",
                                 dateText(today.addDays(3)) + ", za 3 dni | Koniec zatrudnienia: Nowak Anna",
                                 inTwoWeeks + ", za 14 dni | Za dwa tygodnie",
                                 inTwoWeeks + ", za 14 dni | Planowany remont: Sala gimnastyczna"}));

    // The panel, with the real today: a double click on a note goes to it.
    const QDate now = QDate::currentDate();
    // Uses the real date, because the panel works from it.
    storeNote(program, now.addDays(2), "Wkrótce");
    Diary page(program);
    page.AdvGlowButton22->click();
    // The note was stored outside the program, so the panel is refreshed to show it.
    program.app->diaryPage->refreshDueItems();
    auto *list = program.named<QTreeWidget>("dueList");
    // Column 1 holds the description of each entry.
    QTreeWidgetItem *line = list->findItems("Wkrótce", Qt::MatchExactly, 1).value(0);
    QVERIFY(line);
    // itemActivated stands in for a double click or Enter.
    emit list->itemActivated(line, 1);
    QCOMPARE(page.MonthCalendar1->selectedDate(), now.addDays(2));
    QCOMPARE(program.app->ndb->qorg->value("tytul").toString(), QStringLiteral("Wkrótce"));

    // The overdue books' line leads to the library's loans, overdue only.
    QTreeWidgetItem *overdueLine = list->findItems("Książki po terminie zwrotu: ", Qt::MatchStartsWith, 1).value(0);
    QVERIFY(overdueLine);
    emit list->itemActivated(overdueLine, 1);
    auto *loans = program.named<LoansPage>("loansPage");
    QVERIFY(loans->isVisible());
    QVERIFY(program.named<QCheckBox>("overdueOnlyBox")->isChecked());
    // Waits until the loans have finished reading before counting them.
    QTRY_VERIFY(!loans->isReading());
    QCOMPARE(loans->shownLoans().size(), 1);
    QCOMPARE(loans->shownLoans().first().bookId, 1);
    program.named<QTabWidget>("fdf")->setCurrentIndex(0);

    // Hidden and shown by its button, as the next start remembers.
    auto *toggle = program.named<QPushButton>("dueButton");
    // isVisibleTo checks against the main window, so the result does not depend on the window
    // being on screen.
    QVERIFY(program.named("duePanel")->isVisibleTo(program.app->Form1));
    toggle->click();
    QVERIFY(!program.named("duePanel")->isVisibleTo(program.app->Form1));
    QSettings settings(program.installation.filePath("ferolin.ini"), QSettings::IniFormat);
    // Hiding the panel writes false to the ini file that the next start reads.
    QCOMPARE(settings.value("terminarz/najblizszeTerminyWidoczne").toBool(), false);
}

void TestDueDates::finishedRenovationsLeftOut_data()
{
    QTest::addColumn<int>("finished"); // days from today; 0 with "none" for no date
    QTest::addColumn<bool>("none");
    QTest::addColumn<bool>("listed");
    // The planned day is three days ahead in every row; only the end date changes.
    QTest::newRow("not finished") << 0 << true << true;
    QTest::newRow("finished before its planned day") << -2 << false << false;
    QTest::newRow("finished today") << 0 << false << false;
    QTest::newRow("to be finished after its planned day") << 7 << false << true;
}

void TestDueDates::finishedRenovationsLeftOut()
{
    QFETCH(int, finished);
    QFETCH(bool, none);
    QFETCH(bool, listed);
    StartedProgram program;
    const QDate today(2026, 12, 12);
    QSqlQuery query(program.db());
    query.prepare("insert into remonty (obiekt, planowanytermin, terminukonczenia) values (?, ?, ?)");
    query.addBindValue(QStringLiteral("Sala gimnastyczna"));
    query.addBindValue(today.addDays(3));
    // A null QDate variant binds SQL NULL, meaning no end date.
    query.addBindValue(none ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(today.addDays(finished)));
    QVERIFY(query.exec());
    program.startSchool();

    QStringList lines;
    for (const DueItem &item : dueItems(*program.app->ndb->ZConnection1, today))
        lines << item.what;
    // An end date of today or earlier drops the renovation; a later one keeps it.
    QCOMPARE(lines, listed ? QStringList{"Planowany remont: Sala gimnastyczna"} : QStringList{});
}

QTEST_MAIN(TestDueDates)
#include "tst_duedates.moc"
