#include "servermove.h"

#include "backupfiles.h"
#include "connection.h"
#include "dberror.h"
#include "firebirdservices.h"
#include "roles.h"
#include "transaction.h"
#include "upgrades.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace Ferolin {

DatabaseCensus censusOf(Connection &connection)
{
    DatabaseCensus census;
    // One transaction: one moment of the database for every count.
    Transaction transaction(&connection);
    connection.run(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                  "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                  "order by rdb$relation_name"),
                   {}, [&](QSqlQuery &query) {
                       while (query.next())
                           census.tables << query.value(0).toString();
                   });
    for (const QString &table : std::as_const(census.tables)) {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        connection.run(QStringLiteral("select count(*) from \"%1\"").arg(quoted), {},
                       [&](QSqlQuery &query) { census.rows << (query.next() ? query.value(0).toLongLong() : 0); });
    }
    census.version = Schema::storedVersion(connection);
    transaction.commit();
    return census;
}

QString censusDifference(const DatabaseCensus &before, const DatabaseCensus &after, const QString &database)
{
    if (before.version != after.version)
        return QStringLiteral("Baza %1 ma na serwerze wersję schematu %2, a w folderze instalacji %3.")
            .arg(database)
            .arg(after.version)
            .arg(before.version);
    if (before.tables != after.tables)
        return QStringLiteral("Baza %1 ma na serwerze inne tabele niż w folderze instalacji.").arg(database);
    for (int i = 0; i < before.rows.size(); ++i) {
        if (before.rows[i] != after.rows[i])
            return QStringLiteral("Tabela %1 bazy %2 ma na serwerze %3 wierszy, a w folderze instalacji %4.")
                .arg(before.tables[i], database)
                .arg(after.rows[i])
                .arg(before.rows[i]);
    }
    return {};
}

namespace {

void report(const std::function<void(int, const QString &)> &progress, int percent, const QString &step)
{
    if (progress)
        progress(percent, step);
}

DatabaseCensus localCensus(const QString &file)
{
    Connection connection(QStringLiteral("move-local"));
    connection.setDatabase(file);
    connection.connect();
    return censusOf(connection);
}

// The school's head on a server is a login holding DYREKTOR, and RDB$ADMIN
// for the schema's upgrades, users and backups (schoolusers.h): the login
// that moved the installation, owner of the restored database.
void appointHead(const DatabaseLocation &target, const ServerLogin &login, const QString &database)
{
    Connection connection(QStringLiteral("move-head"));
    connection.setServer(target.host(), target.port(), login.user, login.password);
    connection.setDatabase(database);
    connection.connect();
    Transaction transaction(&connection);
    for (const QString &role : {Roles::name(Role::Dyrektor), Roles::administrator()})
        connection.run(QStringLiteral("grant %1 to user %2").arg(role, login.user), {}, [](QSqlQuery &) {});
    transaction.commit();
}

} // namespace

DatabaseCensus serverCensus(const DatabaseLocation &location, const ServerLogin &login, const QString &database,
                            const QString &role)
{
    Connection connection(QStringLiteral("census"));
    connection.setServer(location.host(), location.port(), login.user, login.password);
    connection.setRole(role);
    connection.setDatabase(database);
    connection.connect();
    return censusOf(connection);
}

QString moverProblem(const ServerLogin &login)
{
    if (login.user.trimmed().compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Instalacji nie przenosi administrator serwera (SYSDBA): program nie loguje się na to "
                              "konto, więc nikt nie mógłby potem pracować z przeniesionymi danymi. Podaj konto "
                              "użytkownika serwera, który zostanie dyrektorem szkoły; takie konto, z prawem "
                              "zakładania baz danych i kont, zakłada administrator serwera.");
    return {};
}

void moveToServer(const QString &programFolder, const DatabaseLocation &target, const ServerLogin &login,
                  const std::function<void(int, const QString &)> &progress)
{
    if (DatabaseLocation::read(programFolder).isServer())
        throw DbError(QStringLiteral("Ta instalacja już korzysta z serwera baz danych; niczego nie zmieniono."));
    if (!target.isServer())
        throw DbError(QStringLiteral("Nie podano serwera baz danych."));
    if (const QString problem = target.problem(); !problem.isEmpty())
        throw DbError(problem);
    if (const QString problem = loginProblem(login); !problem.isEmpty())
        throw DbError(problem);
    if (const QString problem = moverProblem(login); !problem.isEmpty())
        throw DbError(problem);

    const QDir folder(programFolder);
    const QList<std::pair<QString, QString>> databases{{Schema::mainDatabaseFile, target.mainDatabase()},
                                                        {Schema::planDatabaseFile, target.planDatabase()}};
    for (const auto &[file, name] : databases) {
        if (!QFileInfo::exists(folder.filePath(file)))
            throw DbError(QStringLiteral("W folderze instalacji nie ma bazy danych %1; niczego nie zmieniono.").arg(file));
    }

    // The backups hold personal data: a private folder of the installation,
    // which the next start sweeps should this be cut short.
    QTemporaryDir work(folder.filePath(Backup::Files::checkPrefix + QStringLiteral("XXXXXX")));
    if (!work.isValid())
        throw DbError(QStringLiteral("Nie można utworzyć folderu roboczego w folderze instalacji; niczego nie "
                                     "zmieniono."));

    const Firebird::Services local;
    // A login that may make databases is an administrator of the server's
    // users, which counts only with the role RDB$ADMIN.
    const Firebird::Services server(target.host(), target.port(), login, Roles::administrator());
    QStringList made;
    try {
        int step = 0;
        const int steps = int(databases.size()) * 3;
        for (const auto &[file, name] : databases) {
            const QString path = folder.filePath(file);
            const QString backup = QDir(work.path()).filePath(file + QStringLiteral(".fbk"));
            report(progress, 100 * step++ / steps, QStringLiteral("Kopia zapasowa bazy %1…").arg(file));
            const DatabaseCensus before = localCensus(path);
            local.backup(path, backup);
            report(progress, 100 * step++ / steps,
                   QStringLiteral("Odtwarzanie bazy %1 na serwerze %2 jako „%3”…").arg(file, target.host(), name));
            server.restore(backup, name);
            made << name;
            appointHead(target, login, name);
            report(progress, 100 * step++ / steps, QStringLiteral("Porównywanie bazy %1 z bazą na serwerze…").arg(file));
            const DatabaseCensus after = serverCensus(target, login, name);
            if (const QString difference = censusDifference(before, after, file); !difference.isEmpty())
                throw DbError(difference);
        }
        report(progress, 99, QStringLiteral("Zapisywanie ustawień instalacji…"));
        target.write(programFolder);
    } catch (const DbError &error) {
        QStringList left;
        for (const QString &name : std::as_const(made)) {
            try {
                server.drop(name);
            } catch (const DbError &) {
                left << QStringLiteral("„%1”").arg(name);
            }
        }
        if (!left.isEmpty())
            throw DbError(QStringLiteral("%1\n\nInstalacja nie została przeniesiona: nadal korzysta z baz danych w "
                                         "swoim folderze. Nie udało się usunąć z serwera baz %2 utworzonych podczas "
                                         "przenoszenia; może je usunąć administrator serwera.")
                              .arg(error.message(), left.join(QStringLiteral(", "))),
                          error.statement(), error.status());
        throw DbError(QStringLiteral("%1\n\nInstalacja nie została przeniesiona: nadal korzysta z baz danych w swoim "
                                     "folderze, a z serwera usunięto to, co zdążono na nim utworzyć.")
                          .arg(error.message()),
                      error.statement(), error.status());
    }
    report(progress, 100, QStringLiteral("Instalacja przeniesiona na serwer."));
}

} // namespace Ferolin
