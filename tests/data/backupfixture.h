#pragma once

// What the backup tests share: an installation with some notes, a class and a
// timetable file, a backup folder beside it, and looks at files and the
// engine's state behind the program's back.

#include "backup.h"
#include "sqlhelpers.h"
#include "testinstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace BackupTests {

inline const QDateTime moment(QDate(2026, 12, 12), QTime(18, 30, 5));

inline qint64 count(QSqlDatabase db, const QString &table)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("select count(*) from ") + table);
    return query.next() ? query.value(0).toLongLong() : -1;
}

inline void addNotes(QSqlDatabase db, int from, int to)
{
    for (int id = from; id < to; ++id)
        exec(db, QStringLiteral("insert into org (id, tytul) values (%1, 'Notatka %1')").arg(id));
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray hashOf(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

// The engine's own view of whether a database is still frozen for a backup.
inline int backupState(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("select mon$backup_state from mon$database"));
    return query.next() ? query.value(0).toInt() : -1;
}

// An installation with some notes, classes and a timetable file, and a
// backup folder beside it.
struct Fixture
{
    TestInstallation installation;
    QTemporaryDir backups;

    Fixture()
    {
        QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
        addNotes(db, 1, 11);
        exec(db, QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
        writeFile(installation.filePath(QStringLiteral("plany/1")), "pon;Matematyka\n");
    }

    QString backupFolder() const { return backups.path(); }

    Ferolin::Backup::Item makeBackup(const QDateTime &at = moment)
    {
        Ferolin::Backup::Run run(installation.folder(), backupFolder(), at, 3);
        return run.finish({});
    }

    // A backup, then work after it that a restore replaces: five more notes,
    // no class, the first timetable changed and a second one.
    Ferolin::Backup::Item backupThenWork()
    {
        const Ferolin::Backup::Item item = makeBackup();
        {
            QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
            addNotes(db, 11, 16);
            exec(db, QStringLiteral("delete from klasy"));
        }
        writeFile(installation.filePath(QStringLiteral("plany/1")), "pon;Fizyka\n");
        writeFile(installation.filePath(QStringLiteral("plany/2")), "wt;Chemia\n");
        closeConnections();
        return item;
    }

    void closeConnections()
    {
        installation.connect(QStringLiteral("dyrdb.gdb")).close();
        installation.connect(QStringLiteral("bazadyrplan.fdb")).close();
    }
};

} // namespace BackupTests
