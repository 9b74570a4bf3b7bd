// The order lists are given in: inventory numbers as a librarian reads
// them (digits by value, letters by the Polish alphabet), wherever numbers
// are listed; titles by the Polish alphabet with an opening quote passed
// over, in memory and by the engine alike.

#include "collation.h"
#include "connection.h"
#include "firebirdenv.h"
#include "inventorynumbers.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QSqlQuery>
#include <QTest>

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

QTEST_GUILESS_MAIN(TestListOrder)
#include "tst_listorder.moc"
