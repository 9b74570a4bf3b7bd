// The program started while the pupils are still being read: the window in
// use meanwhile, the pupils page saying how far the read has got, the
// actions that need the pupils (the pupils page's buttons, the lending
// window) waiting for them and then working, and a failure told once with
// "Spróbuj ponownie".

#include "backgroundread.h"
#include "datamodule.h"
#include "lending.h"
#include "libraryfixture.h"
#include "mainwindow.h"

#include <QLabel>
#include <QLineEdit>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

const PagePath pupilsPage = {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage2"}};

// Two classes with their pupils and a book, the program started with the
// pupils' read held at a gate of the test's (the catalogue is read as ever).
struct HeldStart
{
    StartedProgram program;
    std::shared_ptr<BackgroundRead::Gate> gate =
        std::make_shared<BackgroundRead::Gate>(QStringLiteral("quczniowieRead"));

    HeldStart()
    {
        addClass(program, 1, "1a", {"Nowak Jan", "Adamska Ewa"});
        addClass(program, 2, "2b", {"Zieliński Piotr"});
        addBooks(program, {{"Lalka", "Prus Bolesław"}});
        BackgroundRead::setGate(gate);
        program.setType(2);
        program.startWithoutWaiting();
        program.closeDb(); // its snapshot would hide what the program writes
        // The pages and dialogs are made in the idle moments after the
        // window shows, the read held or not.
        program.waitForDialogs();
        QTRY_COMPARE(gate->waiting(), 1);
        QTRY_COMPARE(program.app->ndb->catalogueRead()->state(), BackgroundRead::State::Ready);
    }
    ~HeldStart() { BackgroundRead::setGate({}); }

    BackgroundRead *read() const { return program.app->ndb->pupilsRead(); }
    DataSet *pupils() const { return program.app->ndb->quczniowie; }
    QWidget *bar() const { return program.named("pupilsLoadBar"); }
    QString barText() const { return program.named<QLabel>("pupilsLoadText")->text(); }
    QPushButton *retry() const { return program.named<QPushButton>("pupilsRetryButton"); }
    DataGrid *pupilGrid() const { return program.named("AdvOfficePage2")->findChild<DataGrid *>("DBAdvGrid2"); }
    QPushButton *button(const char *name) const { return program.named<QPushButton>(name); }

    void openGate()
    {
        gate->open();
        QTRY_COMPARE(read()->state(), BackgroundRead::State::Ready);
    }
};

} // namespace

class TestPupilsLoad : public QObject
{
    Q_OBJECT

private slots:
    void theWindowIsInUseWhileThePupilsAreRead();
    void aPupilButtonWaitsForThePupils_data();
    void aPupilButtonWaitsForThePupils();
    void theLendingWindowWaitsForThePupils();
    void aFailureIsToldOnceAndTryingAgainReads();
};

void TestPupilsLoad::theWindowIsInUseWhileThePupilsAreRead()
{
    HeldStart start;
    QVERIFY(start.program.app->Form1->isVisible());
    QVERIFY(!start.pupils()->isActive());

    // The classes are there; the pupils' place says how far their read has got.
    showPage(start.program, pupilsPage);
    QCOMPARE(gridTexts(start.program.named("AdvOfficePage2")->findChild<DataGrid *>("DBAdvGrid8")),
             (QStringList{"1a", "2b"}));
    QVERIFY(start.bar()->isVisible());
    QCOMPARE(start.barText(), QStringLiteral("Wczytywanie listy uczniów… 0%"));
    QVERIFY(!start.retry()->isVisible());
    QCOMPARE(gridTexts(start.pupilGrid()), QStringList());

    // Once in, the current class's pupils are shown, and follow the class.
    start.openGate();
    QVERIFY(!start.bar()->isVisible());
    QCOMPARE(gridTexts(start.pupilGrid()), (QStringList{"Adamska Ewa", "Nowak Jan"}));
    clickRow(start.program.named("AdvOfficePage2")->findChild<DataGrid *>("DBAdvGrid8"), 1);
    QCOMPARE(gridTexts(start.pupilGrid()), (QStringList{"Zieliński Piotr"}));
    QCOMPARE(start.program.answers.unexpected(), 0);
    QCOMPARE(start.program.answers.messageBoxes().size(), 0);
}

void TestPupilsLoad::aPupilButtonWaitsForThePupils_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("shows"); // the pupil the dialog shows; empty: a new one
    QTest::newRow("Dodaj ucznia") << "AdvGlowButton27" << "";
    QTest::newRow("Edytuj ucznia") << "AdvGlowButton28" << "Adamska Ewa";
}

void TestPupilsLoad::aPupilButtonWaitsForThePupils()
{
    QFETCH(QString, button);
    QFETCH(QString, shows);
    HeldStart start;
    showPage(start.program, pupilsPage);
    QString shown = QStringLiteral("<no dialog>");
    start.program.answers.then(inDialog("cancel", [&] {
        shown = start.program.named("uczn")->findChild<QLineEdit *>()->text();
    }));
    // Clicked twice while the pupils are read: no message that the list is
    // empty, no dialog yet.
    start.button(qPrintable(button))->click();
    start.button(qPrintable(button))->click();
    QCoreApplication::processEvents();
    QCOMPARE(start.program.answers.pending(), 1);

    start.openGate();
    QTRY_COMPARE(start.program.answers.pending(), 0);
    QCOMPARE(shown, shows);
    QCOMPARE(start.program.answers.unexpected(), 0);
    QCOMPARE(start.program.answers.messageBoxes().size(), 0);
}

void TestPupilsLoad::theLendingWindowWaitsForThePupils()
{
    HeldStart start;
    showPage(start.program, libraryPage);
    // The library says the pupils are still coming.
    QVERIFY(start.program.named("libraryPupilsLoadBar")->isVisible());
    // Made when first reached: the window may not have been idle yet.
    LendDialog *lending = start.program.app->Form18;
    start.button("AdvGlowButton6")->click();
    QCoreApplication::processEvents();
    QVERIFY(!lending->isVisible());

    start.openGate();
    QTRY_VERIFY(lending->isVisible());
    QVERIFY(!start.program.named("libraryPupilsLoadBar")->isVisible());
    QCOMPARE(gridColumn(lending->pupilGrid(), 1), (QStringList{"Adamska Ewa", "Nowak Jan"}));
    // "OK" lends the book to the pupil chosen.
    lending->confirmButton()->click();
    QTRY_VERIFY(!lending->isVisible());
    QCOMPARE(rows(start.program, "select wypozyczyl from ksiazki"), QStringList{"Adamska Ewa"});
    QCOMPARE(start.program.answers.unexpected(), 0);
}

void TestPupilsLoad::aFailureIsToldOnceAndTryingAgainReads()
{
    HeldStart start;
    showPage(start.program, pupilsPage);
    start.program.answers.then(ModalAnswers::pressOkInMessageBox());
    start.gate->failNextRead(QStringLiteral("Błąd odczytu tabeli UCZNIOWIE"));
    QTRY_COMPARE(start.read()->state(), BackgroundRead::State::Failed);
    QTRY_COMPARE(start.program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = start.program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].headline, QStringLiteral("Nie udało się wczytać listy uczniów."));
    QCOMPARE(boxes[0].details, QStringLiteral("Błąd odczytu tabeli UCZNIOWIE."));
    QVERIFY(start.bar()->isVisible());
    QVERIFY(start.retry()->isVisible());
    QCOMPARE(start.retry()->text(), QStringLiteral("Spróbuj ponownie"));
    // The library shows it too, without telling it again.
    showPage(start.program, libraryPage);
    QVERIFY(start.program.named("libraryPupilsLoadBar")->isVisible());

    // What needs the pupils says nothing more: the page says it already.
    showPage(start.program, pupilsPage);
    start.button("AdvGlowButton27")->click();
    QCoreApplication::processEvents();
    QCOMPARE(start.program.answers.messageBoxes().size(), 1);

    start.gate->open();
    start.retry()->click();
    QTRY_COMPARE(start.read()->state(), BackgroundRead::State::Ready);
    QVERIFY(!start.bar()->isVisible());
    QCOMPARE(gridTexts(start.pupilGrid()), (QStringList{"Adamska Ewa", "Nowak Jan"}));
    QCOMPARE(start.program.answers.messageBoxes().size(), 1);
    QCOMPARE(start.program.answers.unexpected(), 0);
}

QTEST_MAIN(TestPupilsLoad)
#include "tst_pupilsload.moc"
