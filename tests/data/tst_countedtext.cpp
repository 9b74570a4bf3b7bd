// The one Polish rule for a count and its noun, which every "N pozycji",
// "N książek" and "N znaków" the program shows follows.

#include "countedtext.h"

#include <QTest>

using namespace Ferolin;

class TestCountedText : public QObject
{
    Q_OBJECT

private slots:
    void nounTakesTheFormOfTheNumber_data();
    void nounTakesTheFormOfTheNumber();
};

void TestCountedText::nounTakesTheFormOfTheNumber_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("text");
    const QList<std::pair<qsizetype, QString>> cases = {
        {0, "0 pozycji"},   {1, "1 pozycja"},   {2, "2 pozycje"},     {4, "4 pozycje"},
        {5, "5 pozycji"},   {11, "11 pozycji"}, {12, "12 pozycji"},   {14, "14 pozycji"},
        {21, "21 pozycji"}, {22, "22 pozycje"}, {101, "101 pozycji"}, {112, "112 pozycji"},
        {122, "122 pozycje"}};
    for (const auto &[count, text] : cases)
        QTest::newRow(qPrintable(QString::number(count))) << count << text;
}

void TestCountedText::nounTakesTheFormOfTheNumber()
{
    QFETCH(qsizetype, count);
    QFETCH(QString, text);
    QCOMPARE(countedText(count, QStringLiteral("pozycja"), QStringLiteral("pozycje"), QStringLiteral("pozycji")), text);
}

QTEST_APPLESS_MAIN(TestCountedText)
#include "tst_countedtext.moc"
