#include "servermove.h"

#include "backupfiles.h"
#include "connection.h"
#include "dberror.h"
#include "firebirdservices.h"
#include "roles.h"
#include "timetables.h"
#include "transaction.h"
#include "upgrades.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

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
void connectAsMover(Connection &connection, const DatabaseLocation &target, const ServerLogin &login,
                    const QString &database)
{
    connection.setServer(target.host(), target.port(), login.user, login.password);
    connection.setDatabase(database);
    connection.connect();
}

void appointHead(const DatabaseLocation &target, const ServerLogin &login, const QString &database)
{
    Connection connection(QStringLiteral("move-head"));
    connectAsMover(connection, target, login, database);
    Transaction transaction(&connection);
    for (const QString &role : {Roles::name(Role::Dyrektor), Roles::administrator()})
        connection.run(QStringLiteral("grant %1 to user %2").arg(role, login.user), {}, [](QSqlQuery &) {});
    transaction.commit();
}

// An embedded installation keeps each class's timetable as a file in
// "plany", a server in the plan database: the files go into it, and the
// comparison expects their rows there.
void bringTimetables(const QString &programFolder, const DatabaseLocation &target, const ServerLogin &login,
                     const QString &database, DatabaseCensus &expected)
{
    Connection connection(QStringLiteral("move-timetables"));
    connectAsMover(connection, target, login, database);
    const Timetables::Brought brought = Timetables::bringFilesIntoDatabase(programFolder, connection);
    const qsizetype table = expected.tables.indexOf(QStringLiteral("PLANY_PLIKI"));
    if (table >= 0)
        expected.rows[table] += brought.added;
}

// The databases a move is making on servers, written down before it makes
// the first, so that a move the program's end cut short is known at the
// next start and its leftovers removed by the next move to that server.
// One line a database: "baza <host> <port> <name>", percent-encoded.
const QString moveJournalName = QStringLiteral(".przenoszenie.dziennik");
const QByteArray moveJournalHeader = "ferolin-przenoszenie 1";

struct LeftDatabase
{
    QString host;
    int port = 0;
    QString name;

    bool operator==(const LeftDatabase &other) const = default;
};

QList<LeftDatabase> readMoveJournal(const QString &programFolder)
{
    QFile file(QDir(programFolder).filePath(moveJournalName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<LeftDatabase> left;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.value(0) != moveJournalHeader)
        return {};
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 4 && fields[0] == "baza")
            left.append({QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1])), fields[2].toInt(),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(fields[3]))});
    }
    return left;
}

// Written whole (a new name renamed over) and on the medium; no databases:
// the journal goes.
void writeMoveJournal(const QString &programFolder, const QList<LeftDatabase> &databases)
{
    const QDir folder(programFolder);
    const QString path = folder.filePath(moveJournalName);
    if (databases.isEmpty()) {
        QFile::remove(path);
        Backup::Files::syncFolder(folder.path());
        return;
    }
    QByteArray text = moveJournalHeader + '\n';
    for (const LeftDatabase &database : databases)
        text += "baza " + database.host.toUtf8().toPercentEncoding() + ' ' + QByteArray::number(database.port) + ' '
                + database.name.toUtf8().toPercentEncoding() + '\n';
    const QString fresh = path + QStringLiteral(".nowy");
    Backup::Files::writeFile(fresh, text);
    QFile::remove(path);
    if (!QFile::rename(fresh, path))
        throw DbError(QStringLiteral("Nie można zapisać dziennika przenoszenia „%1”.").arg(QDir::toNativeSeparators(path)));
    Backup::Files::syncFolder(folder.path());
}

QList<LeftDatabase> onTarget(const DatabaseLocation &target)
{
    return {{target.host(), target.port(), target.mainDatabase()}, {target.host(), target.port(), target.planDatabase()}};
}

// What the journal names that the installation does not use: a move cut
// after the settings were written left nothing, its databases are in use.
// The journal is brought to what it returns.
QList<LeftDatabase> leftDatabases(const QString &programFolder)
{
    const QList<LeftDatabase> journal = readMoveJournal(programFolder);
    QList<LeftDatabase> left = journal;
    try {
        const DatabaseLocation location = DatabaseLocation::read(programFolder);
        if (location.isServer()) {
            for (const LeftDatabase &used : onTarget(location))
                left.removeAll(used);
        }
    } catch (const DbError &) {
    }
    if (left != journal || (left.isEmpty() && QFileInfo::exists(QDir(programFolder).filePath(moveJournalName))))
        writeMoveJournal(programFolder, left);
    return left;
}

// Drops what the journal names on that server, each leaving the journal as
// it goes (or is found gone). One the server keeps, for whatever reason,
// stays in the journal with the rest, and the reason is thrown.
void dropLeftovers(const QString &programFolder, const QString &host, int port, const Firebird::Services &server)
{
    QList<LeftDatabase> left = leftDatabases(programFolder);
    for (qsizetype i = left.size() - 1; i >= 0; --i) {
        if (left[i].host != host || left[i].port != port)
            continue;
        try {
            server.dropIfPresent(left[i].name);
        } catch (const DbError &error) {
            writeMoveJournal(programFolder, left);
            throw DbError(QStringLiteral("Nie usunięto z serwera %1 bazy danych „%2” pozostawionej przez przerwane "
                                         "przenoszenie instalacji.\n\n%3")
                              .arg(host, left[i].name, error.message()),
                          {}, error.status());
        }
        left.removeAt(i);
    }
    writeMoveJournal(programFolder, left);
}

QString leftDatabasesNotice(const QList<LeftDatabase> &left)
{
    QStringList names;
    for (const LeftDatabase &database : left)
        names << QStringLiteral("„%1” na serwerze %2 (port %3)").arg(database.name, database.host).arg(database.port);
    return QStringLiteral("Przenoszenie instalacji na serwer zostało przerwane (program zakończył pracę w jego "
                          "trakcie). Instalacja nadal korzysta z baz danych w swoim folderze, ale na serwerze mogły "
                          "zostać utworzone wtedy bazy z danymi szkoły:\n%1\n\nPonowne przeniesienie na ten sam "
                          "serwer usunie je najpierw. Jeśli instalacja nie ma być przeniesiona, bazy te musi usunąć "
                          "administrator serwera.")
        .arg(names.join(QLatin1Char('\n')));
}

// A move failed with error: what it made on the server goes again, and
// what the server keeps stays journalled and named. Throws the error, told
// for the user.
[[noreturn]] void undoMove(const QString &programFolder, const DatabaseLocation &target,
                           const Firebird::Services &server, const QStringList &made, const DbError &error)
{
    QStringList left;
    for (const QString &name : std::as_const(made)) {
        try {
            server.dropIfPresent(name);
        } catch (const DbError &) {
            left << QStringLiteral("„%1”").arg(name);
        }
    }
    // Only what stays on the server stays in the journal.
    QList<LeftDatabase> journal = readMoveJournal(programFolder);
    for (const QString &name : std::as_const(made)) {
        if (!left.contains(QStringLiteral("„%1”").arg(name)))
            journal.removeAll(LeftDatabase{target.host(), target.port(), name});
    }
    try {
        writeMoveJournal(programFolder, journal);
    } catch (const DbError &) {
    }
    if (!left.isEmpty())
        throw DbError(QStringLiteral("%1\n\nInstalacja nie została przeniesiona: nadal korzysta z baz danych w "
                                     "swoim folderze. Nie udało się usunąć z serwera %3 baz %2 utworzonych "
                                     "podczas przenoszenia; usunie je ponowne przeniesienie na ten serwer, a "
                                     "przy następnym uruchomieniu program zaproponuje ich usunięcie.")
                          .arg(error.message(), left.join(QStringLiteral(", ")), target.host()),
                      error.statement(), error.status());
    throw DbError(QStringLiteral("%1\n\nInstalacja nie została przeniesiona: nadal korzysta z baz danych w swoim "
                                 "folderze, a z serwera usunięto to, co zdążono na nim utworzyć.")
                      .arg(error.message()),
                  error.statement(), error.status());
}

} // namespace

QString unfinishedMoveNotice(const QString &programFolder)
{
    const QList<LeftDatabase> left = leftDatabases(programFolder);
    return left.isEmpty() ? QString() : leftDatabasesNotice(left);
}

QList<UnfinishedMove> unfinishedMoves(const QString &programFolder)
{
    QList<UnfinishedMove> moves;
    for (const LeftDatabase &database : leftDatabases(programFolder)) {
        auto server = std::find_if(moves.begin(), moves.end(), [&](const UnfinishedMove &move) {
            return move.host == database.host && move.port == database.port;
        });
        if (server == moves.end())
            server = moves.insert(moves.end(), UnfinishedMove{database.host, database.port, {}});
        server->databases << database.name;
    }
    return moves;
}

QString unfinishedMoveNotice(const UnfinishedMove &move)
{
    QList<LeftDatabase> left;
    for (const QString &name : move.databases)
        left.append({move.host, move.port, name});
    return leftDatabasesNotice(left);
}

void removeUnfinishedMove(const QString &programFolder, const UnfinishedMove &move, const ServerLogin &login)
{
    if (const QString problem = loginProblem(login); !problem.isEmpty())
        throw DbError(problem);
    // RDB$ADMIN, as the move itself drops them: its login owns them anyway.
    dropLeftovers(programFolder, move.host, move.port,
                  Firebird::Services(move.host, move.port, login, Roles::administrator()));
}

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
    dropLeftovers(programFolder, target.host(), target.port(), server);
    QStringList made;
    try {
        int step = 0;
        const int steps = int(databases.size()) * 3;
        for (const auto &[file, name] : databases) {
            const QString path = folder.filePath(file);
            const QString backup = QDir(work.path()).filePath(file + QStringLiteral(".fbk"));
            report(progress, 100 * step++ / steps, QStringLiteral("Kopia zapasowa bazy %1…").arg(file));
            DatabaseCensus before = localCensus(path);
            local.backup(path, backup);
            report(progress, 100 * step++ / steps,
                   QStringLiteral("Odtwarzanie bazy %1 na serwerze %2 jako „%3”…").arg(file, target.host(), name));
            // Another school's database keeps its name, untouched; what the
            // restore began is this move's, even when it stops half-way.
            // A name the server cannot say it lacks is not this move's: a
            // refused login must not journal another school's database.
            if (server.present(name))
                throw DbError(QStringLiteral("Na serwerze %1 jest już baza danych „%2”.").arg(target.host(), name));
            made << name;
            writeMoveJournal(programFolder,
                             readMoveJournal(programFolder) << LeftDatabase{target.host(), target.port(), name});
            server.restore(backup, name);
            appointHead(target, login, name);
            if (file == Schema::planDatabaseFile) {
                report(progress, 100 * step / steps, QStringLiteral("Przenoszenie planów zajęć klas…"));
                bringTimetables(programFolder, target, login, name, before);
            }
            report(progress, 100 * step++ / steps, QStringLiteral("Porównywanie bazy %1 z bazą na serwerze…").arg(file));
            const DatabaseCensus after = serverCensus(target, login, name);
            if (const QString difference = censusDifference(before, after, file); !difference.isEmpty())
                throw DbError(difference);
        }
        report(progress, 99, QStringLiteral("Zapisywanie ustawień instalacji…"));
        target.write(programFolder);
        writeMoveJournal(programFolder, {});
    } catch (const DbError &error) {
        undoMove(programFolder, target, server, made, error);
    }
    report(progress, 100, QStringLiteral("Instalacja przeniesiona na serwer."));
}

} // namespace Ferolin
