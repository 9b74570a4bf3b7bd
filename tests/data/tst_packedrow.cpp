// Rows are kept packed; every kind of value must come back as it went in.

#include "packedrow.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

using Ferolin::PackedRow;

// Checks that PackedRow returns each value it was built from, whether null, integer, text, date,
// time, floating-point number or bytes. Each value is placed between others so that reading past
// it is tested too. A separate case checks that a null value and empty text stay apart.
class TestPackedRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesComeBackUnchanged_data();
    void valuesComeBackUnchanged();
    void nullAndEmptyTextDiffer();
};

void TestPackedRow::valuesComeBackUnchanged_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    // One below the smallest 32-bit integer, so only a 64-bit integer can hold it.
    QTest::newRow("integer") << QVariant(qint64(-2147483649LL));
    QTest::newRow("Polish text") << QVariant(QStringLiteral("Zażółć gęślą jaźń\n„cytat”"));
    QTest::newRow("long text") << QVariant(QString(100000, QChar(u'ż')));
    QTest::newRow("day") << QVariant(QDate(1899, 12, 30));
    QTest::newRow("wall-clock time") << QVariant(QDateTime(QDate(2026, 3, 29), QTime(2, 30, 15, 120), Qt::UTC));
    // A time with no zone given, beside the UTC time above, so both kinds of time must come back.
    QTest::newRow("local time") << QVariant(QDateTime(QDate(2026, 12, 12), QTime(23, 59)));
    QTest::newRow("decimal") << QVariant(12.75);
    QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3));
}

void TestPackedRow::valuesComeBackUnchanged()
{
    QFETCH(QVariant, value);
    // Between other values, so that skipping over it is tested too.
    const QList<QVariant> values = {QStringLiteral("przed"), value, 7, QVariant(), value};
    const PackedRow row(values);
    QCOMPARE(row.count(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        // Nullness is compared for every slot, and the values only where they are not null.
        QCOMPARE(row.value(i).isNull(), values.at(i).isNull());
        if (!values.at(i).isNull())
            QCOMPARE(row.value(i), values.at(i));
    }
    QCOMPARE(row.values().size(), values.size());
    // An index one past the end reads as a null value instead of failing.
    QVERIFY(row.value(values.size()).isNull());
}

void TestPackedRow::nullAndEmptyTextDiffer()
{
    // An empty but non-null string, which must not come back as the null value stored next to it.
    const PackedRow row({QVariant(), QString(QLatin1String(""))});
    QVERIFY(row.value(0).isNull());
    QVERIFY(!row.value(1).isNull());
    QCOMPARE(row.value(1).toString(), QString());
}

QTEST_GUILESS_MAIN(TestPackedRow)
#include "tst_packedrow.moc"
