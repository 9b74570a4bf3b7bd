#include "upgrades.h"

#include "connection.h"
#include "dberror.h"
#include "transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace Ferolin::Schema {

namespace {

const QString versionTable = QStringLiteral("WERSJA_SCHEMATU");

// Every class has this many placeholder timetable rows (the class dialog
// writes them with the class).
constexpr int timetableRows = 16;

// A class written before its rows were written with it in one transaction
// could be left with only some of them when the program ended half-way.
void fillTimetableRows(Connection &db)
{
    QList<std::pair<QVariant, int>> classes;
    db.run(QStringLiteral("select k.id, (select count(*) from planl p where p.idp = k.id) from klasy k"), {},
           [&](QSqlQuery &query) {
               while (query.next())
                   classes.append({query.value(0), query.value(1).toInt()});
           });
    for (const auto &[id, rows] : std::as_const(classes)) {
        for (int row = rows; row < timetableRows; ++row)
            db.execute(QStringLiteral("insert into planl (idp) values (?)"), {id});
    }
}

bool hasVersionTable(Connection &db)
{
    bool found = false;
    db.run(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = ?"), {versionTable},
           [&](QSqlQuery &query) { found = query.next() && query.value(0).toInt() > 0; });
    return found;
}

QString stamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// A name beside the file that no file holds yet.
QString copyName(const QString &file, const QDateTime &now)
{
    const QString base = file + QStringLiteral(".kopia-") + stamp(now);
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

} // namespace

UpgradeStep statements(const QString &description, const QStringList &sql)
{
    return {description, [sql](Connection &db) {
                for (const QString &statement : sql)
                    db.run(statement, {}, [](QSqlQuery &) {});
            }};
}

const UpgradeSteps &upgradeSteps()
{
    static const UpgradeSteps steps{
        // dyrdb.gdb
        {
            {QStringLiteral("uzupełnienie wierszy planu zajęć każdej klasy do 16"), fillTimetableRows},
        },
        // bazadyrplan.fdb
        {},
    };
    return steps;
}

int installationVersion(const UpgradeSteps &steps)
{
    return int(steps.main.size() + steps.plan.size());
}

int storedVersion(Connection &db)
{
    if (!hasVersionTable(db))
        return 0;
    int version = 0;
    db.run(QStringLiteral("select max(wersja) from ") + versionTable, {}, [&](QSqlQuery &query) {
        if (query.next())
            version = query.value(0).toInt();
    });
    return version;
}

void upgradeDatabase(Connection &db, const QList<UpgradeStep> &steps)
{
    int version = storedVersion(db);
    if (version >= steps.size())
        return;
    // The table first, committed on its own: only then can a step's
    // transaction write the version into it.
    if (!hasVersionTable(db))
        db.run(QStringLiteral("create table %1 (wersja integer not null constraint pk_wersja_schematu primary key)")
                   .arg(versionTable),
               {}, [](QSqlQuery &) {});
    int rows = 0;
    db.run(QStringLiteral("select count(*) from ") + versionTable, {}, [&](QSqlQuery &query) {
        if (query.next())
            rows = query.value(0).toInt();
    });
    if (rows == 0)
        db.execute(QStringLiteral("insert into %1 (wersja) values (?)").arg(versionTable), {version});

    for (; version < steps.size(); ++version) {
        const UpgradeStep &step = steps.at(version);
        try {
            Transaction transaction(&db);
            step.apply(db);
            db.execute(QStringLiteral("update %1 set wersja = ?").arg(versionTable), {version + 1});
            transaction.commit();
        } catch (const DbError &error) {
            throw DbError(QStringLiteral("Krok %1 aktualizacji bazy danych %2 (%3) nie powiódł się:\n%4")
                              .arg(version + 1)
                              .arg(QDir::toNativeSeparators(db.database()), step.description, error.message()));
        }
    }
}

QStringList upgradeInstallation(const QString &folder, const UpgradeSteps &steps, const QDateTime &now)
{
    struct File
    {
        QString path;
        const QList<UpgradeStep> *steps;
        QString copy;
    };
    QList<File> files = {{folder + mainDatabaseFile, &steps.main, {}}, {folder + planDatabaseFile, &steps.plan, {}}};

    bool behind = false;
    for (const File &file : std::as_const(files)) {
        if (!QFileInfo::exists(file.path))
            return {};
        // A file that cannot be opened cannot be upgraded either: connecting
        // reports it, in the program's own words.
        try {
            Connection db(QStringLiteral("upgrade"));
            db.setDatabase(file.path);
            db.connect();
            behind = behind || storedVersion(db) < file.steps->size();
        } catch (const DbError &) {
            return {};
        }
    }
    if (!behind)
        return {};

    // The copies, made while no connection holds the files.
    QStringList copies;
    for (File &file : files) {
        file.copy = copyName(file.path, now);
        if (!QFile::copy(file.path, file.copy)) {
            for (const QString &copy : std::as_const(copies))
                QFile::remove(copy);
            throw DbError(QStringLiteral("Nie można zrobić kopii %1 przed aktualizacją bazy danych; niczego nie "
                                         "zmieniono. Sprawdź, czy w folderze jest wolne miejsce i czy wolno w nim "
                                         "zapisywać.")
                              .arg(QDir::toNativeSeparators(file.copy)));
        }
        copies << file.copy;
    }

    try {
        for (const File &file : std::as_const(files)) {
            Connection db(QStringLiteral("upgrade"));
            db.setDatabase(file.path);
            db.connect();
            upgradeDatabase(db, *file.steps);
        }
    } catch (const DbError &error) {
        // Every connection is closed by now: the files can be put back.
        QStringList unrestored;
        for (const File &file : std::as_const(files)) {
            QFile::remove(file.path);
            if (!QFile::copy(file.copy, file.path))
                unrestored << QDir::toNativeSeparators(file.copy);
        }
        if (!unrestored.isEmpty()) {
            throw DbError(QStringLiteral("%1\n\nNie udało się przywrócić plików baz danych sprzed aktualizacji. "
                                         "Ich kopie to: %2. Zamknij program i skopiuj je na miejsce plików "
                                         "%3 i %4.")
                              .arg(error.message(), unrestored.join(QStringLiteral(", ")), mainDatabaseFile,
                                   planDatabaseFile));
        }
        for (const QString &copy : std::as_const(copies))
            QFile::remove(copy);
        throw DbError(QStringLiteral("%1\n\nBazy danych przywrócono do stanu sprzed aktualizacji. Ta wersja programu "
                                     "nie może z nich korzystać, dopóki aktualizacja się nie powiedzie.")
                          .arg(error.message()));
    }
    return copies;
}

} // namespace Ferolin::Schema
