// The order lists are given in: inventory numbers as a librarian reads
// them (digits by value, letters by the Polish alphabet), wherever numbers
// are listed; titles by the Polish alphabet with an opening quote passed
// over, in memory and by the engine alike.

#include "backgroundread.h"
#include "collation.h"
#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "heldrows.h"
#include "firebirdenv.h"
#include "inventorynumbers.h"
#include "testinstallation.h"
#include "textfold.h"
#include "upgrades.h"

#include <QSqlQuery>
#include <QSqlResult>
#include <QTest>

#include <ibase.h>

#include <algorithm>
#include <random>

using namespace Ferolin;

class TestListOrder : public QObject
{
    Q_OBJECT

private slots:
    void inventoryNumbersInNaturalOrder_data();
    void inventoryNumbersInNaturalOrder();
    void sortedListWhateverItsStart();
    void titlesPassOverAnOpeningQuote();
    void catalogueReadInIndexOrderShowsTheSameOrder_data();
    void catalogueReadInIndexOrderShowsTheSameOrder();
    void catalogueStatementReadsTheTitleIndexWithoutSorting();
};

namespace {

// Titles in the order a reader looks them up.
const QStringList orderedTitles{"1984",
                                "Ania z Zielonego Wzgórza",
                                "Kamienie na szaniec",
                                "„Kamienie na szaniec”",
                                "Kamizelka",
                                "Lalka",
                                "«Lalka»",
                                "Nad Niemnem",
                                "(Nie)boska komedia",
                                "Pan Tadeusz",
                                "\"Potop\"",
                                "'Quo vadis'",
                                "Ziemia obiecana",
                                "Żona modna"};

} // namespace

void TestListOrder::inventoryNumbersInNaturalOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // first comes before second; the reverse is checked as well.
    const QList<std::pair<const char *, const char *>> cases = {
        {"2", "10"},            // by value, not character by character
        {"10", "0010"},         // the same value: two numbers, fewer zeros first
        {"0010", "11"},         // leading zeros do not move a number
        {"12a", "2870"},        // a letter after the digits does not send 12 past 2870
        {"12", "12a"},          // a number that ends first goes first
        {"12a", "12b"},
        {"12b", "13"},
        {"2870", "A/12"},       // digits before letters
        {"I-2", "I-10"},        // digits inside a number by value too
        {"I-10", "II-1"},
        {"A/12", "B/1"},
        {"A/2", "A/12"},
        {"Ł-1", "M-1"},         // the Polish alphabet, not the code table
        {"Ź-2", "Ż-1"},          // ź before ż
        {" 7", "8"},            // blanks around ignored
        {"99999999999999999999", "100000000000000000000"}, // past any integer type
    };
    for (const auto &[first, second] : cases)
        QTest::newRow(qPrintable(QStringLiteral("%1 < %2").arg(QString::fromUtf8(first), QString::fromUtf8(second))))
            << QString::fromUtf8(first) << QString::fromUtf8(second);
}

void TestListOrder::inventoryNumbersInNaturalOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(InventoryNumbers::compare(first, second) < 0);
    QVERIFY(InventoryNumbers::compare(second, first) > 0);
    QCOMPARE(InventoryNumbers::compare(first, first), 0);
}

void TestListOrder::sortedListWhateverItsStart()
{
    // A consistent order: any shuffle of the list sorts back to it.
    const QStringList ordered{"",    "1",    "2",    "7",    "07",    "10",  "0010", "12",  "12a",
                              "12b", "2870", "A/2",  "A/12", "b/1",  "B/1", "I",    "I-2", "I-10",
                              "II-1", "Ł/3",  "M/1",  "Ź/1", "Ż/1"};
    std::mt19937 random(20261214);
    for (int round = 0; round < 20; ++round) {
        QStringList shuffled = ordered;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::sort(shuffled.begin(), shuffled.end(), InventoryNumbers::inOrder);
        QCOMPARE(shuffled, ordered);
    }
}

void TestListOrder::titlesPassOverAnOpeningQuote()
{
    QStringList sorted = orderedTitles;
    std::reverse(sorted.begin(), sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return collatedCompare(a, b) < 0; });
    QCOMPARE(sorted, orderedTitles);

    // The engine orders the catalogue's statement the same: a book held in
    // memory goes where a new read would put it.
    Firebird::prepareEnvironment();
    TestInstallation installation;
    Connection db(QStringLiteral("listorder"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    for (qsizetype i = orderedTitles.size() - 1; i >= 0; --i)
        db.execute(QStringLiteral("insert into ksiazki (nrinw, tytul) values (?, ?)"),
                   {QString::number(i), orderedTitles.at(i)});
    QStringList read;
    db.run(QStringLiteral("select tytul from ksiazki order by ") + orderedBy(QStringLiteral("tytul")), {},
           [&](QSqlQuery &query) {
               while (query.next())
                   read << query.value(0).toString();
           });
    QCOMPARE(read, orderedTitles);
}

namespace {

// Titles whose marks send them far from where the title index has them:
// before the first title and after the last, among the null and empty
// titles, a mark alone, the same title with and without marks, twice.
const QStringList catalogueTitles = orderedTitles
                                    + QStringList{"(1984)",         "«Żółw»",     "\"",          "",
                                                  "„Lalka”",        "„Lalka”",    "Potop",        "[Potop]",
                                                  "'Ania z Zielonego Wzgórza'", "„Żona modna”", "‘Ćma’",
                                                  "Ćma",            "(Nie)boska komedia"};

QStringList titlesAsRead(Connection &db, const QString &statement)
{
    QStringList read;
    db.run(statement, {}, [&](QSqlQuery &query) {
        while (query.next())
            read << (query.value(0).isNull() ? QStringLiteral("<null>") : query.value(0).toString());
    });
    return read;
}

} // namespace

void TestListOrder::catalogueReadInIndexOrderShowsTheSameOrder_data()
{
    QTest::addColumn<QString>("reading");
    QTest::newRow("opened") << "open";
    QTest::newRow("read in the background") << "background";
    QTest::newRow("read again") << "refresh";
}

// The catalogue is read in its title index's order, the marked titles put
// in place as they come: the list shows what the statement ordered by the
// expression showed, and the search's folded titles stay with their rows.
void TestListOrder::catalogueReadInIndexOrderShowsTheSameOrder()
{
    QFETCH(QString, reading);
    Firebird::prepareEnvironment();
    TestInstallation installation;
    Connection db(QStringLiteral("catalogueorder"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    // Stored in an order of their own, neither the index's nor the list's.
    for (qsizetype i = 0; i < catalogueTitles.size(); ++i) {
        const QString &title = catalogueTitles.at((i * 7) % catalogueTitles.size());
        db.execute(QStringLiteral("insert into ksiazki (nrinw, tytul) values (?, ?)"), {QString::number(i), title});
    }
    db.execute(QStringLiteral("insert into ksiazki (nrinw, tytul) values ('x', null)"));
    const QStringList expected =
        titlesAsRead(db, QStringLiteral("select tytul from ksiazki order by ") + orderedBy(QStringLiteral("tytul")));
    QCOMPARE(expected.size(), catalogueTitles.size() + 1);

    DataSet books(DataSet::Kind::Query, &db, QStringLiteral("qksiazki"));
    books.setSql({DataModule::catalogueStatement()});
    books.keepHeldOrder(DataModule::catalogueOrderColumn());
    books.keepFolded(DataModule::catalogueOrderColumn());
    if (reading == QLatin1String("background")) {
        BackgroundRead read(&books);
        read.start();
        QTRY_VERIFY_WITH_TIMEOUT(read.state() != BackgroundRead::State::Reading, 30000);
        QCOMPARE(read.state(), BackgroundRead::State::Ready);
    } else {
        books.open();
        if (reading == QLatin1String("refresh")) {
            // A row added behind the list's back, which the reading again brings.
            db.execute(QStringLiteral("insert into ksiazki (nrinw, tytul) values ('y', '«Kamizelka»')"));
            books.refresh();
        }
    }
    const QStringList wanted = reading == QLatin1String("refresh")
                                   ? titlesAsRead(db, QStringLiteral("select tytul from ksiazki order by ")
                                                          + orderedBy(QStringLiteral("tytul")))
                                   : expected;
    QStringList shown;
    const int title = books.columnIndex(QStringLiteral("tytul"));
    for (int row = 0; row < books.recordCount(); ++row) {
        const QVariant value = books.valueAt(row, title);
        shown << (value.isNull() ? QStringLiteral("<null>") : value.toString());
        const QString folded = books.heldRows().folded(row);
        QCOMPARE(folded, value.isNull() ? QString() : foldedForSearch(value.toString()));
    }
    QCOMPARE(shown, wanted);
}

namespace {

// The engine's plan of a statement, as it would run it; empty when it
// cannot be told.
QString planOf(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return {};
    isc_stmt_handle statement = query.result()->handle().value<isc_stmt_handle>();
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_sql_get_plan};
    char buffer[2048] = {};
    if (isc_dsql_sql_info(status, &statement, short(sizeof items), items, short(sizeof buffer), buffer) != 0
        || buffer[0] != isc_info_sql_get_plan)
        return {};
    const int length = int(isc_vax_integer(buffer + 1, 2));
    return QString::fromUtf8(buffer + 3, length).simplified();
}

} // namespace

// Every column of 100,000 books sorted through temporary files took several
// times the read itself: the catalogue's statement is read in its title
// index's order, with no sort.
void TestListOrder::catalogueStatementReadsTheTitleIndexWithoutSorting()
{
    Firebird::prepareEnvironment();
    TestInstallation installation;
    Connection db(QStringLiteral("catalogueplan"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    QCOMPARE(planOf(db.sqlDatabase(), DataModule::catalogueStatement()),
             QStringLiteral("PLAN (KSIAZKI ORDER IX_KSIAZKI_TYTUL)"));
}

QTEST_GUILESS_MAIN(TestListOrder)
#include "tst_listorder.moc"
