// Publishers and authors: the one-field dialog set up for each of its four
// uses, what "Ok" and "Anuluj" leave in the dictionary, and the two deletion
// questions.

#include "dataedits.h"
#include "dictionarydialog.h"
#include "libraryfixture.h"

#include <QLabel>
#include <QPushButton>

using namespace Ferolin;
using namespace LibraryFixture;

// Three data-driven tests; for each pair, Qt Test runs the _data slot first and then the test slot
// once per row, where QFETCH reads that row's values by column name.
class TestDictionaries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addOrEdit_data();
    void addOrEdit();
    void editOnAnEmptyListSaysSo_data();
    void editOnAnEmptyListSaysSo();
    void deleteEntry_data();
    void deleteEntry();
};

// Each row gives the dictionary table, the names stored before the start, the button clicked, the
// caption and label the dialog must show, whether Ok or Anuluj is pressed, and the table's names
// afterwards, sorted; for example, adding with Ok to Znak and Iskry gives Iskry, Nowa Era, Znak.
void TestDictionaries::addOrEdit_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("stored"); // before the start
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected"); // by name

    const QStringList two{"Znak", "Iskry"};
    QTest::newRow("add a publisher") << "wydawnictwa" << two << "AdvGlowButton13" << "  Dodaj wydawnictwo"
                                     << "Nazwa wydawnictwa" << true << QStringList{"Iskry", "Nowa Era", "Znak"};
    QTest::newRow("add a publisher, Anuluj") << "wydawnictwa" << two << "AdvGlowButton13" << "  Dodaj wydawnictwo"
                                             << "Nazwa wydawnictwa" << false << QStringList{"Iskry", "Znak"};
    // The grid starts on the first name, "Iskry".
    QTest::newRow("edit a publisher") << "wydawnictwa" << two << "AdvGlowButton14" << "  Edytuj wydawnictwo"
                                      << "Nazwa wydawnictwa" << true << QStringList{"Nowa Era", "Znak"};
    // With Anuluj the stored names stay as they were, so Iskry is not renamed.
    QTest::newRow("edit a publisher, Anuluj") << "wydawnictwa" << two << "AdvGlowButton14" << "  Edytuj wydawnictwo"
                                              << "Nazwa wydawnictwa" << false << QStringList{"Iskry", "Znak"};
    QTest::newRow("add an author") << "autorzy" << QStringList{"Prus Bolesław"} << "AdvGlowButton15"
                                   << "  Dodaj Autora" << "Nazwisko i imię" << true
                                   << QStringList{"Nowa Era", "Prus Bolesław"};
    // This caption has no leading blanks, unlike the other three, and QCOMPARE matches captions
    // exactly, blanks included.
    QTest::newRow("edit an author") << "autorzy" << QStringList{"Prus Bolesław"} << "AdvGlowButton16"
                                    << "Edytuj autora" << "Nazwisko i imię" << true << QStringList{"Nowa Era"};
    QTest::newRow("edit an author, Anuluj") << "autorzy" << QStringList{"Prus Bolesław"} << "AdvGlowButton16"
                                            << "Edytuj autora" << "Nazwisko i imię" << false
                                            << QStringList{"Prus Bolesław"};
}

void TestDictionaries::addOrEdit()
{
    QFETCH(QString, table);
    QFETCH(QStringList, stored);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, label);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);

    StartedProgram program;
    addNames(program, table, stored);
    // A book carries a name as text: renaming the dictionary's entry leaves it.
    addBooks(program, {{"Lalka", "Prus Bolesław", "Iskry"}});
    program.startSchool();

    QString seenCaption, seenLabel;
    // The handler is queued before the click because the click opens the modal dialog that the
    // handler must read and close.
    program.answers.then([&](QWidget *modal) {
        auto *dial = qobject_cast<DictionaryDialog *>(modal);
        QVERIFY(dial);
        seenCaption = dial->title();
        seenLabel = dial->label();
        // Every row types the same text, which is why "Nowa Era" appears in each Ok row's expected
        // list and in no Anuluj row.
        replaceText(dial->findChild<DataLineEdit *>("DBAdvEdit1"), "Nowa Era");
        (ok ? dial->confirmButton() : dial->cancelButton())->click();
    });
    program.named<QPushButton>(button)->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenLabel, label);
    // Each table has its own name column (autorzy holds autor, wydawnictwa holds wydawnictwo), and
    // ordering by it lets the result compare directly with the sorted expected list.
    const QString column = table == "autorzy" ? "autor" : "wydawnictwo";
    QCOMPARE(rows(program, QStringLiteral("select %1 from %2 order by %1").arg(column, table)), expected);
    // The book stays "Prus Bolesław|Iskry" in every row, even in the rows that rename Iskry or
    // Prus Bolesław.
    QCOMPARE(rows(program, "select autor, wydawnictwo from ksiazki"), QStringList{"Prus Bolesław|Iskry"});
    const DataModule &ndb = *program.app->ndb;
    // After either Ok or Anuluj, the dictionary's data set must be back in Browse, with no edit or
    // insert left open.
    QCOMPARE((table == "autorzy" ? ndb.qaut : ndb.qwyd)->state(), DataSet::State::Browse);
    auto *grid = program.named<DataGrid>(table == "autorzy" ? "DBAdvGrid9" : "DBAdvGrid7");
    // The grid's names are sorted before the comparison, so only which names it shows is checked,
    // not their order.
    QStringList shown = gridColumn(grid, 1);
    shown.sort();
    QCOMPARE(shown, expected);
}

void TestDictionaries::editOnAnEmptyListSaysSo_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("table");
    QTest::newRow("Edytuj wydawnictwo") << "AdvGlowButton14" << "wydawnictwa";
    QTest::newRow("Edytuj autora") << "AdvGlowButton16" << "autorzy";
}

void TestDictionaries::editOnAnEmptyListSaysSo()
{
    QFETCH(QString, button);
    QFETCH(QString, table);
    StartedProgram program;
    program.startSchool();

    // Nothing to edit: said before the dialog opens, and nothing is stored.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>(button)->click();
    QCOMPARE(program.answers.pending(), 0);
    // Exactly one modal was seen, and it was the message box, so the dictionary dialog never
    // opened.
    QCOMPARE(program.answers.seen().size(), 1);
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes()[0].text, QStringLiteral("Lista jest pusta: nie ma czego edytować."));
    // The table is empty before the click, so a count of 0 shows that the message box path stored
    // nothing.
    QCOMPARE(rows(program, QStringLiteral("select count(*) from %1").arg(table)), QStringList{"0"});
}

void TestDictionaries::deleteEntry_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("expected");

    // The question names Iskry, the first name in order; the Ok rows leave only Znak, so the
    // current entry when the program starts is the one deleted.
    QTest::newRow("publisher, Ok") << "wydawnictwa" << "AdvGlowButton18" << true << "Chcesz usunąć wydawcę Iskry?"
                                   << QStringList{"Znak"};
    QTest::newRow("publisher, Anuluj") << "wydawnictwa" << "AdvGlowButton18" << false
                                       << "Chcesz usunąć wydawcę Iskry?" << QStringList{"Iskry", "Znak"};
    // The author's question does not name the author.
    QTest::newRow("author, Ok") << "autorzy" << "AdvGlowButton19" << true << "Chcesz usunąć autora? "
                                << QStringList{"Znak"};
    // The expected question ends in a blank, which the exact comparison requires.
    QTest::newRow("author, Anuluj") << "autorzy" << "AdvGlowButton19" << false << "Chcesz usunąć autora? "
                                    << QStringList{"Iskry", "Znak"};
}

void TestDictionaries::deleteEntry()
{
    QFETCH(QString, table);
    QFETCH(QString, button);
    QFETCH(bool, ok);
    QFETCH(QString, question);
    QFETCH(QStringList, expected);

    StartedProgram program;
    addNames(program, table, {"Znak", "Iskry"});
    // The book carries Iskry as both author and publisher, so in either table the deleted name is
    // one a book uses, and the check below shows the book keeps it.
    addBooks(program, {{"Lalka", "Iskry", "Iskry"}});
    program.startSchool();

    QString asked;
    // The answer presses Ok or Anuluj according to ok and writes the question's text into asked
    // for the comparison below.
    program.answers.then(answerQuestion(ok, &asked));
    program.named<QPushButton>(button)->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(asked, question);
    const QString column = table == "autorzy" ? "autor" : "wydawnictwo";
    QCOMPARE(rows(program, QStringLiteral("select %1 from %2 order by %1").arg(column, table)), expected);
    QCOMPARE(rows(program, "select autor, wydawnictwo from ksiazki"), QStringList{"Iskry|Iskry"});
}

// QTEST_MAIN supplies the main function, which runs every private slot of the class as a test.
QTEST_MAIN(TestDictionaries)
#include "tst_dictionaries.moc"
