// A full disk as the user is told of it: sizes in Polish units, the room the
// work needs beside the room free when the program knows the need, and no
// figure made up when it does not.

#include "diskspace.h"

#include <QDir>

#include <cerrno>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

class TestDiskSpace : public QObject
{
    Q_OBJECT

private slots:
    void sizesInPolishUnits_data();
    void sizesInPolishUnits();
    void neededRoomSaidOnlyWhenKnown_data();
    void neededRoomSaidOnlyWhenKnown();
    void shortOfRoomOnlyForAKnownNeed();
};

void TestDiskSpace::sizesInPolishUnits_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("one byte") << qint64(1) << QStringLiteral("1 bajt");
    QTest::newRow("a few bytes") << qint64(3) << QStringLiteral("3 bajty");
    QTest::newRow("many bytes") << qint64(12) << QStringLiteral("12 bajtów");
    QTest::newRow("none") << qint64(0) << QStringLiteral("0 bajtów");
    QTest::newRow("megabytes with a decimal comma") << qint64(12'500'000) << QStringLiteral("12,5 MB");
    QTest::newRow("gigabytes") << qint64(3'200'000'000) << QStringLiteral("3,2 GB");
}

void TestDiskSpace::sizesInPolishUnits()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(DiskSpace::sizeText(bytes), text);
}

void TestDiskSpace::neededRoomSaidOnlyWhenKnown_data()
{
    QTest::addColumn<qint64>("needed");
    QTest::newRow("a backup's databases and timetables") << qint64(12'500'000);
    QTest::newRow("an engine's write, of no known size") << qint64(0);
}

void TestDiskSpace::neededRoomSaidOnlyWhenKnown()
{
    QFETCH(qint64, needed);
    QTemporaryDir dir;
    // A file not yet made, in a folder not yet made: the disk is the one
    // of the nearest folder that is there.
    const QString file = dir.filePath(QStringLiteral("kopie/2026/dyrdb.gdb"));
    const QString free = DiskSpace::sizeText(DiskSpace::freeBytes(file));
    const QString message = DiskSpace::fullMessage(file, needed);

    QVERIFY2(message.startsWith(QStringLiteral("Na dysku z folderem „%1” zabrakło miejsca.").arg(dir.path())),
             qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral(" i spróbuj ponownie.")), qPrintable(message));
    if (needed > 0) {
        QVERIFY2(message.contains(QStringLiteral("Potrzeba około 12,5 MB, wolne %1.").arg(free)), qPrintable(message));
    } else {
        QVERIFY2(!message.contains(QStringLiteral("Potrzeba")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Wolne: %1.").arg(free)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("usuń lub przenieś niepotrzebne pliki")), qPrintable(message));
    }

    // Said of a write that failed for want of room, or for any other reason.
    const QString full = DiskSpace::writeFailure(file, needed, ENOSPC);
    QVERIFY2(full.startsWith(QStringLiteral("Nie można zapisać pliku „%1”. Na dysku").arg(file)), qPrintable(full));
    QCOMPARE(full.contains(QStringLiteral("Potrzeba około")), needed > 0);
    const QString other = DiskSpace::writeFailure(file, needed, EROFS);
    QVERIFY2(!other.contains(QStringLiteral("zabrakło")), qPrintable(other));
}

void TestDiskSpace::shortOfRoomOnlyForAKnownNeed()
{
    QTemporaryDir dir;
    const qint64 free = DiskSpace::freeBytes(dir.path());
    QVERIFY(free > 0);
    QVERIFY(!DiskSpace::isShortOfRoom(dir.path(), 0));
    QVERIFY(!DiskSpace::isShortOfRoom(dir.path(), 1));
    QVERIFY(DiskSpace::isShortOfRoom(dir.path(), free + (qint64(1) << 40)));
    // More than is free, told of a write that failed without the system's
    // word for a full disk, is a full disk all the same.
    const QString said = DiskSpace::writeFailure(dir.filePath(QStringLiteral("a.pdf")), free + (qint64(1) << 40), EIO);
    QVERIFY2(said.contains(QStringLiteral("zabrakło miejsca")), qPrintable(said));
}

QTEST_MAIN(TestDiskSpace)
#include "tst_diskspace.moc"
