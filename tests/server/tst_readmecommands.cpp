// The server commands of the README, run as written (but for the server's
// address, the backup's name and the file they change) against the private
// server: the server's configuration lines, the first computer's set-up and
// the next one's, a backup put back with gbak, and a database a failed move
// left dropped with isql-fb.

#include "backup.h"
#include "connection.h"
#include "datamodule.h"
#include "firebirdscript.h"
#include "privateserver.h"
#include "schoolusers.h"
#include "testhelpers.h"
#include "upgrades.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

namespace {

// The lines of the README's indented command blocks that start with one of
// the words, in order.
QStringList readmeCommands(const QStringList &starts)
{
    QFile file(QStringLiteral(README_PATH));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList commands;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("    ")))
            continue;
        const QString command = line.trimmed();
        for (const QString &start : starts) {
            if (command.startsWith(start))
                commands << command;
        }
    }
    return commands;
}

struct Ran
{
    int exitCode = -1;
    QString output;
};

// Runs a command line in bash, in folder, with the environment given added.
Ran runShell(const QString &command, const QString &folder, const QMap<QString, QString> &environment = {},
             const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto each = environment.cbegin(); each != environment.cend(); ++each)
        env.insert(each.key(), each.value());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

QString serverAddress(const PrivateServer &server)
{
    return QStringLiteral("%1/%2").arg(server.host()).arg(server.port());
}

} // namespace

class TestReadmeCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverConfigurationListensOnTheSchoolsAddressAlone();
    void theFirstComputerIsSetUpAndTheNextJoins();
    void aServerBackupIsPutBackAndALeftDatabaseDropped();
};

// Debian's firebird.conf, as the package installs it, changed by the
// README's lines: one setting of each, the school's address, encryption
// required.
void TestReadmeCommands::serverConfigurationListensOnTheSchoolsAddressAlone()
{
    QTemporaryDir temp;
    const QString conf = temp.filePath(QStringLiteral("firebird.conf"));
    QVERIFY(QFile::copy(QStringLiteral("/etc/firebird/3.0/firebird.conf"), conf));
    QFile::setPermissions(conf, QFile::ReadOwner | QFile::WriteOwner);
    // A file whose settings were set before, and commented out, too.
    QFile more(conf);
    QVERIFY(more.open(QIODevice::Append));
    more.write("#RemoteBindAddress =\nRemoteBindAddress = localhost\nWireCrypt = Enabled\n");
    more.close();

    QStringList lines = readmeCommands({QStringLiteral("ADRES="), QStringLiteral("sed -i '/^\\s*\\(WireCrypt"),
                                        QStringLiteral("printf 'WireCrypt")});
    QCOMPARE(lines.size(), 3);
    lines[0] = QStringLiteral("ADRES=10.1.2.3");
    const QString script = lines.join(QLatin1Char('\n')).replace(QStringLiteral("/etc/firebird/3.0/firebird.conf"), conf);
    const Ran ran = runShell(script, temp.path());
    QVERIFY2(ran.exitCode == 0, qPrintable(ran.output));

    QFile changed(conf);
    QVERIFY(changed.open(QIODevice::ReadOnly));
    QStringList settings;
    for (const QString &line : QString::fromUtf8(changed.readAll()).split(QLatin1Char('\n'))) {
        static const QRegularExpression setting(QStringLiteral("^\\s*(WireCrypt|RemoteBindAddress)\\s*="));
        if (setting.match(line).hasMatch())
            settings << line.simplified();
    }
    QCOMPARE(settings, (QStringList{QStringLiteral("WireCrypt = Required"), QStringLiteral("RemoteBindAddress = 10.1.2.3")}));
}

// The set-up commands as written, but for the server's address, the head's
// name and the folders: the first computer makes the school on the server's
// aliases, the next one joins it, and both folders point at the same place,
// where the head logs in.
void TestReadmeCommands::theFirstComputerIsSetUpAndTheNextJoins()
{
    const PrivateServer server;
    const ServerLogin head = server.freshLogin(QStringLiteral("kowalska"));
    const DatabaseLocation aliases = DatabaseLocation::onServer(server.host(), server.port(), PrivateServer::mainAlias(),
                                                                PrivateServer::planAlias());
    const auto dropSchool = qScopeGuard([&] {
        try {
            SchoolUsers(aliases, server.sysdba()).remove(head.user);
        } catch (const DbError &) {
        }
        for (const QString &alias : {PrivateServer::mainAlias(), PrivateServer::planAlias()})
            Setup::dropServerDatabase({server.host(), server.port(), alias, server.sysdba()});
    });
    QTemporaryDir temp;
    const QStringList commands = readmeCommands({QStringLiteral("ferolin-setup --server"), QStringLiteral("ferolin-setup --join")});
    QCOMPARE(commands.size(), 2);
    const QString folders[] = {temp.filePath(QStringLiteral("pierwszy")), temp.filePath(QStringLiteral("drugi"))};
    const QByteArray inputs[] = {(server.sysdba().password + QLatin1Char('\n') + head.password + QLatin1Char('\n')).toUtf8(),
                                 (head.password + QLatin1Char('\n')).toUtf8()};
    const QMap<QString, QString> path{
        {QStringLiteral("PATH"), QFileInfo(QStringLiteral(FEROLIN_SETUP_PATH)).absolutePath() + QLatin1Char(':')
                                     + qEnvironmentVariable("PATH")}};
    for (int i = 0; i < 2; ++i) {
        QString command = commands[i];
        command.replace(QStringLiteral("SERWER[:PORT]"), QStringLiteral("%1:%2").arg(server.host()).arg(server.port()))
            .replace(QStringLiteral("KOWALSKA"), head.user)
            .replace(QStringLiteral("FOLDER"), QLatin1Char('\'') + folders[i] + QLatin1Char('\''));
        const Ran ran = runShell(command, temp.path(), path, inputs[i]);
        QVERIFY2(ran.exitCode == 0, qPrintable(command + QLatin1Char('\n') + ran.output));
        QCOMPARE(DatabaseLocation::read(folders[i]), aliases);
    }
    DataModule ndb;
    ndb.setServerLogin(head);
    ndb.connectDatabases(folders[1] + QLatin1Char('/'));
    QCOMPARE(ndb.role(), Role::Dyrektor);
}

void TestReadmeCommands::aServerBackupIsPutBackAndALeftDatabaseDropped()
{
    ServerInstallation installation;
    const PrivateServer &server = installation.server;
    const auto head = [&] {
        auto db = std::make_unique<Connection>(QStringLiteral("head"));
        db->setServer(server.host(), server.port(), installation.login().user, installation.login().password);
        db->setRole(Roles::name(Role::Dyrektor));
        db->setDatabase(installation.location().mainDatabase());
        db->connect();
        return db;
    };
    head()->execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    const QString backupFolder = installation.folder() + Backup::defaultFolderName;
    QString item;
    {
        Backup::Run run(installation.folder(), backupFolder, QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                        Schema::installationVersion(), installation.login());
        item = QFileInfo(run.finish({}).path).fileName();
    }

    // As the administrator types them, for this server and this backup;
    // the password from the environment, as the README reads it.
    const QMap<QString, QString> password{{QStringLiteral("ISC_PASSWORD"), server.sysdba().password}};
    const auto forHere = [&](QString command) {
        return command.replace(QStringLiteral("SERWER:"), serverAddress(server) + QLatin1Char(':'))
            .replace(QStringLiteral("kopie/kopia-…"), Backup::defaultFolderName + QLatin1Char('/') + item);
    };
    const QStringList restores = readmeCommands({QStringLiteral("gbak ")});
    QCOMPARE(restores.size(), 2);
    const auto dropAliases = qScopeGuard([&] {
        for (const QString &alias : {PrivateServer::mainAlias(), PrivateServer::planAlias()})
            Setup::dropServerDatabase({server.host(), server.port(), alias, server.sysdba()});
    });
    for (const QString &command : restores) {
        const Ran ran = runShell(forHere(command), installation.folder(), password);
        QVERIFY2(ran.exitCode == 0, qPrintable(forHere(command) + QLatin1Char('\n') + ran.output));
    }
    // The backup's class is in the restored main database; the plan one
    // opens too.
    for (const QString &alias : {PrivateServer::mainAlias(), PrivateServer::planAlias()}) {
        Connection db(QStringLiteral("restored"));
        db.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
        db.setDatabase(alias);
        db.connect();
        QCOMPARE(Schema::storedVersion(db), alias == PrivateServer::mainAlias() ? Schema::upgradeSteps().main.size()
                                                                                 : Schema::upgradeSteps().plan.size());
        if (alias == PrivateServer::mainAlias()) {
            QString symbol;
            db.run(QStringLiteral("select klasa from klasy"), {}, [&](QSqlQuery &query) {
                if (query.next())
                    symbol = query.value(0).toString();
            });
            QCOMPARE(symbol, QStringLiteral("1a"));
        }
    }

    // What a failed move left on the server, dropped as the README says.
    const QStringList drops = readmeCommands({QStringLiteral("echo 'drop database;' | isql-fb")});
    QCOMPARE(drops.size(), 1);
    const Ran dropped = runShell(forHere(drops.first()), installation.folder(), password);
    QVERIFY2(dropped.exitCode == 0, qPrintable(dropped.output));
    Connection gone(QStringLiteral("gone"));
    gone.setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    gone.setDatabase(PrivateServer::mainAlias());
    QVERIFY(!errorOf([&] { gone.connect(); }).isEmpty());
}

QTEST_GUILESS_MAIN(TestReadmeCommands)
#include "tst_readmecommands.moc"
