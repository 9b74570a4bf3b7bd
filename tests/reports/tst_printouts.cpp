// The printed lists over real databases: what their readers take from the
// data module's datasets (and what they leave alone), the timetable's staging
// table, and one report written to PDF and read back.

#include "datamodule.h"
#include "modalanswers.h"
#include "printing.h"
#include "printouts.h"
#include "reportlayout.h"
#include "reportpainter.h"
#include "reportpreview.h"
#include "smalldisk.h"
#include "testhelpers.h"
#include "testinstallation.h"

#include <QApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;
using namespace Ferolin::Reports;

namespace {

void addEmployee(DataSet *qpracow, const QVariant &surname, const QVariant &name, const QVariant &address,
                 const QVariant &phone)
{
    qpracow->append();
    qpracow->setValue(QStringLiteral("nazwisko"), surname);
    qpracow->setValue(QStringLiteral("imie"), name);
    qpracow->setValue(QStringLiteral("adres"), address);
    qpracow->setValue(QStringLiteral("telefon"), phone);
    qpracow->post();
}

QList<QStringList> stagedInTheFile(QSqlDatabase db)
{
    QList<QStringList> rows;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select pon, wt, sr, czw, pn, sob, ndz from plang order by id")))
        qFatal("plang");
    while (query.next()) {
        QStringList row;
        for (int day = 0; day < 7; ++day)
            row << (query.isNull(day) ? QStringLiteral("<null>") : query.value(day).toString());
        rows << row;
    }
    return rows;
}

} // namespace

class TestPrintouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void staffListReadsStoredRowsOnly();
    void bookListFollowsTheGrid();
    void closedDataSetIsRefused();
    void timetableStagingOfTwoClasses();
    void failedStagingKeepsThePreviousRows();
    void pdfHoldsTheTextsAndPages();
    void pdfOnAFullDiskIsRefusedAndKeepsTheEarlierFile_data();
    void pdfOnAFullDiskIsRefusedAndKeepsTheEarlierFile();
    void eachPressShowsAFreshList();
    void timetablePrintsTheHourBeingTyped();
    void failedStagingShowsNoPreview();

private:
    void addClass(const QString &name);

    std::unique_ptr<TestInstallation> m_installation;
    std::unique_ptr<DataModule> m_ndb;
};

void TestPrintouts::init()
{
    m_installation = std::make_unique<TestInstallation>();
    m_ndb = std::make_unique<DataModule>();
    m_ndb->connectDatabases(m_installation->folder());
    m_ndb->openDataSets();
}

void TestPrintouts::cleanup()
{
    m_ndb.reset();
    m_installation.reset();
}

void TestPrintouts::addClass(const QString &name)
{
    m_ndb->tklasy->append();
    m_ndb->tklasy->setValue(QStringLiteral("KLASA"), name);
    m_ndb->tklasy->post();
    // The timetable window makes the hours row when it shows a class.
    m_ndb->tgodz->append();
    m_ndb->tgodz->setValue(QStringLiteral("ID"), m_ndb->tklasy->value(QStringLiteral("ID")));
    m_ndb->tgodz->setValue(QStringLiteral("PON"), QStringLiteral("8:00"));
    m_ndb->tgodz->setValue(QStringLiteral("NDZ"), QStringLiteral("10:15"));
    m_ndb->tgodz->post();
}

// The list is what the grid shows, in its order, as stored: a record being
// edited prints its stored values, a record being inserted does not print,
// and neither the current record nor the pending edit is touched.
void TestPrintouts::staffListReadsStoredRowsOnly()
{
    DataSet *qpracow = m_ndb->qpracow;
    addEmployee(qpracow, QStringLiteral("Zięba"), QStringLiteral("Łucja"), QStringLiteral("Kraków"), QStringLiteral("12 345"));
    addEmployee(qpracow, QStringLiteral("Adamek"), QVariant(), QVariant(), QVariant());
    addEmployee(qpracow, QStringLiteral("Nowak"), QStringLiteral("Jan"), QStringLiteral("Gdańsk"), QVariant());

    qpracow->moveTo(0);
    qpracow->edit();
    qpracow->setValue(QStringLiteral("adres"), QStringLiteral("wpisywane"));
    const QList<QStringList> expected{{"Zięba Łucja", "Kraków", "12 345"}, {"Adamek ", "", ""}, {"Nowak Jan", "Gdańsk", ""}};
    QCOMPARE(staffListData(*qpracow).rows, expected);
    QCOMPARE(qpracow->state(), DataSet::State::Edit);
    QCOMPARE(qpracow->currentRow(), 0);
    QCOMPARE(qpracow->value(QStringLiteral("adres")).toString(), QStringLiteral("wpisywane"));
    qpracow->cancel();

    qpracow->moveTo(2);
    qpracow->insert();
    qpracow->setValue(QStringLiteral("nazwisko"), QStringLiteral("Nowy"));
    QCOMPARE(staffListData(*qpracow).rows, expected);
    QCOMPARE(qpracow->state(), DataSet::State::Insert);
    QCOMPARE(qpracow->value(QStringLiteral("nazwisko")).toString(), QStringLiteral("Nowy"));
    qpracow->cancel();

    // Read anew, the list comes in surname order.
    qpracow->close();
    qpracow->open();
    QCOMPARE(staffListData(*qpracow).rows.first().first(), QStringLiteral("Adamek "));
}

void TestPrintouts::bookListFollowsTheGrid()
{
    DataSet *qksiazki = m_ndb->qksiazki;
    const QList<QStringList> books{{"Lalka", "Bolesław Prus", "1"}, {"Ferdydurke", "Witold Gombrowicz", "2"},
                                   {"Faraon", "Bolesław Prus", "3"}};
    for (const QStringList &book : books) {
        qksiazki->append();
        qksiazki->setValue(QStringLiteral("tytul"), book.at(0));
        qksiazki->setValue(QStringLiteral("autor"), book.at(1));
        qksiazki->setValue(QStringLiteral("isbn"), book.at(2));
        qksiazki->post();
    }
    // A search narrows what the grid holds; the list prints just that.
    qksiazki->requery({QStringLiteral("select * from ksiazki where autor = :autor order by tytul")},
                      {{QStringLiteral("autor"), QStringLiteral("Bolesław Prus")}});
    const ReportData data = bookListData(*qksiazki, QStringLiteral("12.12.2026"));
    QCOMPARE(data.rows, (QList<QStringList>{{"Faraon", "Bolesław Prus", "3"}, {"Lalka", "Bolesław Prus", "1"}}));
    QCOMPARE(data.titleValues, QStringList{"12.12.2026"});
}

void TestPrintouts::closedDataSetIsRefused()
{
    m_ndb->qksiazki->close();
    QVERIFY(errorOf([&] { bookListData(*m_ndb->qksiazki, {}); }).contains(QStringLiteral("qksiazki")));
}

// Printing class A, then class B twice: the staging table holds the rows of
// the last printout only, in grid order, empty cells null; the report reads
// the current class's name and hours with them.
void TestPrintouts::timetableStagingOfTwoClasses()
{
    addClass(QStringLiteral("1a"));
    stageLessonRows(*m_ndb->tplandyr, {{"polski", "", "", "", "", "", "religia"}, {"", "", "", "", "", "", ""}});

    addClass(QStringLiteral("2b"));
    const QList<QStringList> lessons{{"matematyka", "", "", "", "", "", ""},
                                     {"", "fizyka", "", "", "", "", ""},
                                     {"", "", "", "", "", "", "chór"}};
    stageLessonRows(*m_ndb->tplandyr, lessons);
    stageLessonRows(*m_ndb->tplandyr, lessons);

    const QString n = QStringLiteral("<null>");
    QCOMPARE(stagedInTheFile(m_installation->connect(QStringLiteral("bazadyrplan.fdb"))),
             (QList<QStringList>{{"matematyka", n, n, n, n, n, n}, {n, "fizyka", n, n, n, n, n}, {n, n, n, n, n, n, "chór"}}));

    // Rows read back in the key order whatever order the dataset holds.
    m_ndb->tplandyr->close();
    m_ndb->tplandyr->open();
    const ReportData data = timetableData(*m_ndb->tklasy, *m_ndb->tgodz, *m_ndb->tplandyr);
    QCOMPARE(data.titleValues, QStringList{"2b"});
    QCOMPARE(data.headingValues, (QStringList{"8:00", "", "", "", "", "", "10:15"}));
    QCOMPARE(data.rows, lessons);

    stageLessonRows(*m_ndb->tplandyr, {});
    QVERIFY(m_ndb->tplandyr->isEmpty());
    QVERIFY(timetableData(*m_ndb->tklasy, *m_ndb->tgodz, *m_ndb->tplandyr).rows.isEmpty());
}

// A lesson text too long for its column fails: the error goes on to the
// caller, the staging table keeps the previous printout's rows, in the file
// and in the dataset, and nothing stays pending into the next printout.
void TestPrintouts::failedStagingKeepsThePreviousRows()
{
    addClass(QStringLiteral("3c"));
    stageLessonRows(*m_ndb->tplandyr, {{"stary"}});
    const QString tooLong(600, QLatin1Char('x'));
    QVERIFY(!errorOf([&] { stageLessonRows(*m_ndb->tplandyr, {{"a"}, {tooLong}, {"c"}}); }).isEmpty());
    QVERIFY(!m_ndb->tplandyr->isEditing());
    const QString n = QStringLiteral("<null>");
    QCOMPARE(stagedInTheFile(m_installation->connect(QStringLiteral("bazadyrplan.fdb"))),
             (QList<QStringList>{{"stary", n, n, n, n, n, n}}));
    QCOMPARE(timetableData(*m_ndb->tklasy, *m_ndb->tgodz, *m_ndb->tplandyr).rows,
             (QList<QStringList>{{"stary", "", "", "", "", "", ""}}));

    stageLessonRows(*m_ndb->tplandyr, {{"b"}});
    QCOMPARE(stagedInTheFile(m_installation->connect(QStringLiteral("bazadyrplan.fdb"))),
             (QList<QStringList>{{"b", n, n, n, n, n, n}}));
}

// One list written to PDF and read back: its texts, Polish letters included,
// and one sheet per laid-out page.
void TestPrintouts::pdfHoldsTheTextsAndPages()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is installed by scripts/deps.sh");

    ReportData data;
    for (int row = 0; row < 60; ++row)
        data.rows << QStringList{QStringLiteral("Pracownik%1 Żaneta").arg(row), QStringLiteral("Łódź"), QString::number(row)};
    const LaidOutReport report(staffListDefinition(), data);
    QCOMPARE(report.pageCount(), 2);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.pdf"));
    QCOMPARE(writePdf(report, file), QString());

    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages.at(0).contains(QStringLiteral("Lista pracowników")));
    QVERIFY(pages.at(0).contains(QStringLiteral("Nazwisko i imię")));
    QVERIFY(pages.at(0).contains(QStringLiteral("Pracownik51 Żaneta")));
    QVERIFY(!pages.at(1).contains(QStringLiteral("Nazwisko i imię")));
    QVERIFY(pages.at(1).contains(QStringLiteral("Pracownik52 Żaneta")));
    QVERIFY(pages.at(1).contains(QStringLiteral("Łódź")));

    QCOMPARE(writePdf(report, dir.filePath(QStringLiteral("brak/lista.pdf"))),
             QStringLiteral("Nie można zapisać pliku „%1”.").arg(dir.filePath(QStringLiteral("brak/lista.pdf"))));
}

void TestPrintouts::pdfOnAFullDiskIsRefusedAndKeepsTheEarlierFile_data()
{
    // The room left on the disk: none at all, or some, which the writing
    // runs out of part way. A one-page list is written whole into the file's
    // buffer, which meets the full disk only when the file is closed.
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("earlierFile");
    QTest::newRow("one page, no room, an earlier file") << 20 << qint64(0) << true;
    QTest::newRow("one page, no room, no earlier file") << 20 << qint64(0) << false;
    QTest::newRow("many pages, no room, an earlier file") << 2000 << qint64(0) << true;
    QTest::newRow("many pages, some room, an earlier file") << 2000 << qint64(24 * 1024) << true;
    QTest::newRow("many pages, some room, no earlier file") << 2000 << qint64(24 * 1024) << false;
}

void TestPrintouts::pdfOnAFullDiskIsRefusedAndKeepsTheEarlierFile()
{
    QFETCH(int, rows);
    QFETCH(qint64, room);
    QFETCH(bool, earlierFile);
    SmallDisk disk(1 << 20);
    if (!disk.isMounted())
        QSKIP("A small disk cannot be mounted here (mounting needs root).");
    ReportData data;
    for (int row = 0; row < rows; ++row)
        data.rows << QStringList{QStringLiteral("Pracownik%1 Żaneta").arg(row), QStringLiteral("Łódź"), QString::number(row)};
    const LaidOutReport report(staffListDefinition(), data);
    const QString file = disk.filePath(QStringLiteral("lista.pdf"));
    if (earlierFile) {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("%PDF-1.4 wcześniejsza lista");
    }
    disk.fill(room);

    const QString error = writePdf(report, file);
    QVERIFY2(error.startsWith(QStringLiteral("Nie można zapisać pliku „%1”.").arg(file)), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("zabrakło miejsca")), qPrintable(error));
    // How big the whole file would be is not known: no figure for the need,
    // only what to do.
    QVERIFY2(!error.contains(QStringLiteral("Potrzeba")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Zwolnij miejsce na dysku")), qPrintable(error));
    QFile left(file);
    if (earlierFile) {
        QVERIFY(left.open(QIODevice::ReadOnly));
        QCOMPARE(left.readAll(), QByteArray("%PDF-1.4 wcześniejsza lista"));
    } else {
        QVERIFY(!left.exists());
    }
    // Nothing half-written beside it either.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), earlierFile ? QStringList{"lista.pdf"} : QStringList());

    // With room made, the same report is written whole.
    disk.makeRoom();
    QCOMPARE(writePdf(report, file), QString());
    QVERIFY(QFileInfo(file).size() > 1024);
}

namespace {

// Closes the preview an action opens, keeping what it showed.
ModalAnswers::Answer keepReport(QList<ReportData> &shown, QStringList &titles)
{
    return [&](QWidget *modal) {
        auto *preview = qobject_cast<ReportPreview *>(modal);
        QVERIFY(preview);
        shown << preview->report().data();
        titles << preview->windowTitle();
        preview->reject();
    };
}

} // namespace

void TestPrintouts::eachPressShowsAFreshList()
{
    addEmployee(m_ndb->qpracow, QStringLiteral("Nowak"), QStringLiteral("Jan"), QVariant(), QVariant());
    QList<ReportData> shown;
    QStringList titles;
    ModalAnswers answers;
    answers.then(keepReport(shown, titles)).then(keepReport(shown, titles));
    printStaffList(*m_ndb, nullptr);
    addEmployee(m_ndb->qpracow, QStringLiteral("Adamek"), QStringLiteral("Ewa"), QVariant(), QVariant());
    printStaffList(*m_ndb, nullptr);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0).rows, (QList<QStringList>{{"Nowak Jan", "", ""}}));
    QCOMPARE(shown.at(1).rows, (QList<QStringList>{{"Nowak Jan", "", ""}, {"Adamek Ewa", "", ""}}));
    QCOMPARE(titles.at(0), QStringLiteral("Podgląd wydruku – Lista pracowników"));
}

// An hour typed into the timetable window and not yet written is written by
// the printout and printed with the grid's rows as they stand.
void TestPrintouts::timetablePrintsTheHourBeingTyped()
{
    addClass(QStringLiteral("1a"));
    m_ndb->tgodz->edit();
    m_ndb->tgodz->setValue(QStringLiteral("WT"), QStringLiteral("7:10"));

    QList<ReportData> shown;
    QStringList titles;
    ModalAnswers answers;
    answers.then(keepReport(shown, titles));
    printClassTimetable(*m_ndb, {{"polski", "", "", "", "", "", ""}}, nullptr);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).headingValues, (QStringList{"8:00", "7:10", "", "", "", "", "10:15"}));
    QCOMPARE(shown.at(0).rows, (QList<QStringList>{{"polski", "", "", "", "", "", ""}}));
    QCOMPARE(titles.at(0), QStringLiteral("Podgląd wydruku – Plan zajęć 1a"));
    QCOMPARE(m_ndb->tgodz->state(), DataSet::State::Browse);
    QSqlQuery query(m_installation->connect(QStringLiteral("bazadyrplan.fdb")));
    QVERIFY(query.exec(QStringLiteral("select wt from godziny")) && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("7:10"));
}

// A staging write that fails ends the printout with the error: no preview,
// nothing left pending.
void TestPrintouts::failedStagingShowsNoPreview()
{
    addClass(QStringLiteral("1a"));
    ModalAnswers answers;
    const QString message =
        errorOf([&] { printClassTimetable(*m_ndb, {{"polski"}, {QString(600, QLatin1Char('x'))}}, nullptr); });
    QVERIFY(!message.isEmpty());
    QApplication::processEvents();
    QVERIFY(answers.seen().isEmpty());
    QVERIFY(!m_ndb->tplandyr->isEditing());
}

QTEST_MAIN(TestPrintouts)
#include "tst_printouts.moc"
