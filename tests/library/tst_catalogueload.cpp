// The program started while the catalogue is still being read: the window in
// use meanwhile, the library tab saying how far the read has got, what needs
// the books waiting for them, a failure told once with "Spróbuj ponownie",
// and the program closed in the middle of the read.

#include "backgroundread.h"
#include "catalogueload.h"
#include "cataloguesearch.h"
#include "librarypage.h"
#include "libraryfixture.h"
#include "lending.h"
#include "mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

const QList<Book> someBooks{
    {"Lalka", "Prus Bolesław"},     {"Faraon", "Prus Bolesław"},
    {"Potop", "Sienkiewicz Henryk"}, {"Wieża jaskółki", "Sapkowski Andrzej"},
    {"Wieżowiec", "Ktoś Inny"},      {null, "Ktoś Inny"},
};

const PagePath staffPage = {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage1"}};

// The program on a few books, started with the catalogue's read held at a
// gate of the test's.
struct HeldStart
{
    StartedProgram program;
    std::shared_ptr<BackgroundRead::Gate> gate = std::make_shared<BackgroundRead::Gate>(QStringLiteral("qksiazkiRead"));

    HeldStart()
    {
        addBooks(program, someBooks);
        BackgroundRead::setGate(gate);
        program.setType(2);
        program.startWithoutWaiting();
        program.closeDb(); // its snapshot would hide what the program writes
        // The pages and dialogs are made in the idle moments after the
        // window shows, the read held or not.
        program.waitForDialogs();
    }
    ~HeldStart() { BackgroundRead::setGate({}); }

    BackgroundRead *read() const { return program.app->ndb->catalogueRead(); }
    DataSet *books() const { return program.app->ndb->qksiazki; }
    QWidget *bar() const { return program.named("catalogueLoadBar"); }
    QString barText() const { return program.named<QLabel>("catalogueLoadText")->text(); }
    QPushButton *retry() const { return program.named<QPushButton>("catalogueRetryButton"); }
    DataGrid *grid() const { return program.named<DataGrid>("DBAdvGrid6"); }

    void waitUntilHeld() { QTRY_COMPARE(gate->waiting(), 1); }
    void openGate()
    {
        gate->open();
        QTRY_COMPARE(read()->state(), BackgroundRead::State::Ready);
    }
};

} // namespace

class TestCatalogueLoad : public QObject
{
    Q_OBJECT

private slots:
    void theWindowIsInUseWhileTheCatalogueIsRead();
    void whatNeedsTheBooksWaitsForThem();
    void aTitleTypedWhileReadingFindsItsBooksOnceRead();
    void aFailureIsToldOnceAndTryingAgainReads();
    void closingWhileReadingEndsTheReadCleanly();
};

void TestCatalogueLoad::theWindowIsInUseWhileTheCatalogueIsRead()
{
    HeldStart start;
    start.waitUntilHeld();
    QVERIFY(start.program.app->Form1->isVisible());
    QVERIFY(!start.books()->isActive());

    // Another page works as ever: the staff list, a new employee through
    // its dialog.
    showPage(start.program, staffPage);
    start.program.answers.then(inDialog("ok", [&] {
        typeText(start.program.named("pracow")->findChild<QLineEdit *>("nazwisko"), "Kowalska");
    }));
    start.program.named<QPushButton>("AdvGlowButton2")->click();
    QCOMPARE(start.program.answers.pending(), 0);
    QCOMPARE(start.program.app->ndb->qpracow->value("nazwisko").toString(), QStringLiteral("Kowalska"));

    // The library says how far the catalogue has got.
    showPage(start.program, libraryPage);
    QVERIFY(start.bar()->isVisible());
    QCOMPARE(start.barText(), QStringLiteral("Wczytywanie katalogu… 0%"));
    QVERIFY(!start.retry()->isVisible());

    start.openGate();
    QVERIFY(!start.bar()->isVisible());
    QCOMPARE(gridColumn(start.grid(), 4),
             rows(start.program, "select coalesce(tytul, '') from ksiazki order by tytul"));
    QCOMPARE(start.program.answers.unexpected(), 0);
    QCOMPARE(start.program.answers.messageBoxes().size(), 0);
}

void TestCatalogueLoad::whatNeedsTheBooksWaitsForThem()
{
    HeldStart start;
    start.waitUntilHeld();
    showPage(start.program, libraryPage);
    // Made when first reached: the window may not have been idle yet.
    LendDialog *lending = start.program.app->Form18;
    QString asked;
    // "Nowa książka" twice and "Wypożycz uczniowi": nothing opens yet, and
    // no error says the catalogue is closed.
    start.program.answers.then(inDialog("cancel", [&] { asked = QStringLiteral("book dialog"); }));
    start.program.named<QPushButton>("AdvGlowButton5")->click();
    start.program.named<QPushButton>("AdvGlowButton5")->click();
    start.program.named<QPushButton>("AdvGlowButton6")->click();
    QCoreApplication::processEvents();
    QVERIFY(!lending->isVisible());
    QCOMPARE(start.program.answers.pending(), 1);
    // The title list is filled once the titles are in.
    QCOMPARE(start.program.named<QComboBox>("AdvSmoothComboBox3")->count(), 0);

    start.openGate();
    QTRY_COMPARE(start.program.answers.pending(), 0);
    QCOMPARE(asked, QStringLiteral("book dialog"));
    QTRY_VERIFY(lending->isVisible());
    QCOMPARE(start.program.named<QComboBox>("AdvSmoothComboBox3")->count(), someBooks.size() + 1);
    QCOMPARE(start.program.answers.unexpected(), 0);
    QCOMPARE(start.program.answers.messageBoxes().size(), 0);
    lending->reject();
}

void TestCatalogueLoad::aTitleTypedWhileReadingFindsItsBooksOnceRead()
{
    HeldStart start;
    start.waitUntilHeld();
    showPage(start.program, libraryPage);
    auto *edit = start.program.named<QLineEdit>("AdvEdit1");
    edit->setFocus();
    typeText(edit, "wież");
    QCoreApplication::processEvents();
    QVERIFY(!start.books()->isActive());

    start.openGate();
    QTRY_VERIFY(!start.program.app->libraryPage->search()->isTitleSearchPending());
    QTRY_COMPARE(gridColumn(start.grid(), 4), (QStringList{"Wieża jaskółki", "Wieżowiec"}));
    QCOMPARE(start.program.answers.messageBoxes().size(), 0);
}

void TestCatalogueLoad::aFailureIsToldOnceAndTryingAgainReads()
{
    HeldStart start;
    start.waitUntilHeld();
    showPage(start.program, libraryPage);
    start.program.answers.then(ModalAnswers::pressOkInMessageBox());
    start.gate->failNextRead(QStringLiteral("Błąd odczytu tabeli KSIAZKI"));
    QTRY_COMPARE(start.read()->state(), BackgroundRead::State::Failed);
    QTRY_COMPARE(start.program.answers.pending(), 0);
    QList<ModalAnswers::Seen> boxes = start.program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].headline, QStringLiteral("Nie udało się wczytać katalogu książek."));
    QCOMPARE(boxes[0].details, QStringLiteral("Błąd odczytu tabeli KSIAZKI."));
    QVERIFY(start.bar()->isVisible());
    QVERIFY(start.retry()->isVisible());
    QCOMPARE(start.retry()->text(), QStringLiteral("Spróbuj ponownie"));

    // What needs the books says nothing more: the page says it already.
    start.program.named<QPushButton>("AdvGlowButton5")->click();
    start.program.named<QLineEdit>("AdvEdit1")->setText("Lalka");
    QCoreApplication::processEvents();
    QCOMPARE(start.program.answers.messageBoxes().size(), 1);

    start.gate->open();
    start.retry()->click();
    QTRY_COMPARE(start.read()->state(), BackgroundRead::State::Ready);
    QVERIFY(!start.bar()->isVisible());
    QCOMPARE(start.books()->recordCount(), someBooks.size());
    QCOMPARE(start.program.answers.messageBoxes().size(), 1);
    QCOMPARE(start.program.answers.unexpected(), 0);
}

void TestCatalogueLoad::closingWhileReadingEndsTheReadCleanly()
{
    HeldStart start;
    start.waitUntilHeld();
    const QStringList connectionsWhileReading = QSqlDatabase::connectionNames();
    start.program.app->Form1->close();
    start.program.app.reset();
    // Its worker stopped and waited for, its connection gone with it.
    QCOMPARE(start.gate->waiting(), 0);
    for (const QString &name : QSqlDatabase::connectionNames())
        QVERIFY2(!name.contains(QStringLiteral("qksiazkiRead")), qPrintable(name));
    QVERIFY(std::any_of(connectionsWhileReading.cbegin(), connectionsWhileReading.cend(),
                        [](const QString &name) { return name.contains(QStringLiteral("qksiazkiRead")); }));
    QCoreApplication::processEvents();
    QCOMPARE(start.program.answers.messageBoxes().size(), 0);
}

QTEST_MAIN(TestCatalogueLoad)
#include "tst_catalogueload.moc"
