// Sums of money as Polish users type them into a book's value: read to the
// grosz, and what is no sum refused rather than read as a smaller one.

#include "moneytext.h"

#include <QTest>

using namespace Ferolin;

// Tests reading typed sums of money into grosze and showing grosze as text. Each row of read_data
// pairs what was typed with the grosze it must give. read checks that the value from Money::grosze
// matches and that Money::isSumOrEmpty agrees with it. shown checks the text from Money::text and
// that this text reads back to the same number of grosze, so reading and showing stay each other's
// inverse.
class TestMoneyText : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void shown_data();
    void shown();
};

void TestMoneyText::read_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("grosze"); // -1: not a sum

    QTest::newRow("whole złoty") << "30" << qint64(3000);
    QTest::newRow("decimal comma") << "12,50" << qint64(1250);
    // A single decimal digit counts as tens of grosze: "12,5" is 12 złoty 50 grosze, not 12 złoty
    // 5 grosze.
    QTest::newRow("one decimal") << "12,5 zł" << qint64(1250);
    QTest::newRow("thousands blank") << "1 250,00" << qint64(125000);
    QTest::newRow("thousands blank, no grosze") << "2 000" << qint64(200000);
    QTest::newRow("thousands point") << "1.250,00" << qint64(125000);
    // A point followed by exactly three digits groups thousands, while "12.50" below, with two
    // digits, takes the point as decimal.
    QTest::newRow("thousands point alone") << "2.000" << qint64(200000);
    QTest::newRow("millions") << "1 234 567,89 zł" << qint64(123456789);
    QTest::newRow("hard blank of a spreadsheet") << QString("1\u00a0250,00\u00a0zł") << qint64(125000);
    QTest::newRow("decimal point") << "12.50" << qint64(1250);
    QTest::newRow("blanks around, zł. after") << "  45 zł. " << qint64(4500);
    QTest::newRow("PLN") << "45,99 PLN" << qint64(4599);
    QTest::newRow("zero") << "0,00" << qint64(0);

    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("words") << "dwadzieścia" << qint64(-1);
    // Trailing words make the whole input no sum, instead of reading only the 20 in front.
    QTest::newRow("digits then words") << "20 złotych" << qint64(-1);
    QTest::newRow("minus") << "-5,00" << qint64(-1);
    QTest::newRow("three decimals") << "12,505" << qint64(-1);
    QTest::newRow("comma and nothing") << "12," << qint64(-1);
    // Every group after a blank must have exactly three digits, and the first group at most three,
    // as the next two rows show too.
    QTest::newRow("a group of two") << "1 25" << qint64(-1);
    QTest::newRow("a group of four") << "1 2500" << qint64(-1);
    QTest::newRow("first group too long") << "1250 000" << qint64(-1);
    QTest::newRow("blanks and points mixed") << "1 250.000,00" << qint64(-1);
    QTest::newRow("two commas") << "1,250,00" << qint64(-1);
    QTest::newRow("only zł") << "zł" << qint64(-1);
    QTest::newRow("no whole part") << ",50" << qint64(-1);
    // Fourteen digits are refused rather than kept as a huge sum.
    QTest::newRow("past any book") << "12345678901234" << qint64(-1);
}

void TestMoneyText::read()
{
    QFETCH(QString, typed);
    QFETCH(qint64, grosze);
    const std::optional<qint64> read = Money::grosze(typed);
    // value_or(-1) turns a refusal into the column's -1, so one comparison covers both sums and
    // refusals.
    QCOMPARE(read.value_or(-1), grosze);
    // Blank input such as the "empty" row is accepted as empty, while words or a malformed sum are
    // not.
    QCOMPARE(Money::isSumOrEmpty(typed), grosze >= 0 || typed.trimmed().isEmpty());
}

void TestMoneyText::shown_data()
{
    QTest::addColumn<qint64>("grosze");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "0,00 zł";
    QTest::newRow("grosze") << qint64(5) << "0,05 zł";
    QTest::newRow("hundreds") << qint64(99950) << "999,50 zł";
    // Thousands are shown with a blank, which the "thousands blank" rule reads back.
    QTest::newRow("thousands") << qint64(125000) << "1 250,00 zł";
    QTest::newRow("millions") << qint64(123456789) << "1 234 567,89 zł";
}

void TestMoneyText::shown()
{
    QFETCH(qint64, grosze);
    QFETCH(QString, text);
    QCOMPARE(Money::text(grosze), text);
    // What is shown reads back as the same sum.
    QCOMPARE(Money::grosze(text).value_or(-1), grosze);
}

QTEST_GUILESS_MAIN(TestMoneyText)
#include "tst_moneytext.moc"
