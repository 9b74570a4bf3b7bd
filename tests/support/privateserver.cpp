/*
 * Sets up the Firebird side of the server-mode tests. At load time every process gets a client
 * configuration folder of its own, named through FIREBIRD. PrivateServer reads the port and SYSDBA
 * password from a server folder that firebird-server.sh writes, and hands out unique database and
 * user names. OwnServer runs that script for a server of one test's own and pauses or continues
 * its process by signals. ServerInstallation uses PrivateServer's names and login to make both
 * databases, a head and an installation folder, and drops them again, while openedDataModule and
 * roleAtLogin log a data module in through that folder.
 */
#include "privateserver.h"

#include "connection.h"
#include "datamodule.h"
#include "dberror.h"

#include "firebirdenv.h"
#include "firebirdscript.h"
#include "installer.h"
#include "privatefiles.h"
#include "schoolusers.h"
#include "testhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace {

// The whole file is read and trimmed; a missing file is taken to mean the server is not running,
// and it throws.
QString readLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the private Firebird server is not running: no " + path.toStdString());
    return QString::fromUtf8(file.readAll()).trimmed();
}

// A function-local static is made on first use, so it already exists when the constructor function
// runs before main.
QString &clientFolder()
{
    static QString folder;
    return folder;
}

// Registered with atexit; the folder is empty when the configuration was never made.
void removeClientFolder()
{
    if (!clientFolder().isEmpty())
        QDir(clientFolder()).removeRecursively();
}

// Before main, so before the client library reads any configuration (it
// reads it once, at its first use).
void makeClientConfiguration()
{
    // The pid in the name keeps test processes running at once apart; any folder left under the
    // same name is removed first.
    const QString folder = QDir::tempPath() + QStringLiteral("/ferolin-klient-firebird-%1").arg(::getpid());
    QDir(folder).removeRecursively();
    // When the folder cannot be made, FIREBIRD stays unset and the client reads the machine's
    // configuration.
    if (!QDir().mkpath(folder))
        return;
    const auto write = [&](const char *name, const QByteArray &text) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    // The client's defaults: it encrypts when the server lets it and
    // connects to a server that does not, whose refusal is the program's.
    write("firebird.conf", "WireCrypt = Enabled\nAuthClient = Srp\n");
    write("databases.conf", "");
    QFile plugins(QStringLiteral("/etc/firebird/3.0/plugins.conf"));
    // The machine's plugins.conf is copied when readable, otherwise an empty file is written.
    write("plugins.conf", plugins.open(QIODevice::ReadOnly) ? plugins.readAll() : QByteArray());
    // The message file is linked, not copied; a failed link is not checked.
    QFile::link(QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/firebird.msg"),
                QDir(folder).filePath(QStringLiteral("firebird.msg")));
    // Set in this process's environment, FIREBIRD is inherited by every process it starts.
    qputenv("FIREBIRD", QFile::encodeName(folder));
    clientFolder() = folder;
    std::atexit(removeClientFolder);
}
Q_CONSTRUCTOR_FUNCTION(makeClientConfiguration)

} // namespace

QString testClientConfiguration()
{
    return clientFolder();
}

PrivateServer::PrivateServer()
    : PrivateServer(qEnvironmentVariable("FEROLIN_TEST_SERVER"))
{
}

PrivateServer::PrivateServer(const QString &folder)
    : m_folder(folder)
{
    // An empty folder throws before any file is read.
    if (m_folder.isEmpty())
        throw std::runtime_error("FEROLIN_TEST_SERVER is not set: run this test through CTest");
    Ferolin::Firebird::prepareEnvironment();
    // A port file that is not a number gives 0.
    m_port = readLine(QDir(m_folder).filePath(QStringLiteral("port"))).toInt();
    m_password = readLine(QDir(m_folder).filePath(QStringLiteral("password")));
}

Ferolin::ServerLogin PrivateServer::sysdba() const
{
    return {QStringLiteral("SYSDBA"), m_password};
}

QString PrivateServer::freshDatabaseName(const QString &stem) const
{
    // The counter is shared by all instances, so with the pid each call gives a new file:
    // "glowna-4242-1.fdb", then "plany-4242-2.fdb" for the next call.
    static int made = 0;
    return QDir(m_folder).filePath(QStringLiteral("db/%1-%2-%3.fdb")
                                       .arg(stem)
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(++made));
}

Ferolin::DatabaseLocation PrivateServer::freshLocation() const
{
    return Ferolin::DatabaseLocation::onServer(host(), port(), freshDatabaseName(QStringLiteral("glowna")),
                                               freshDatabaseName(QStringLiteral("plany")));
}

Ferolin::ServerLogin PrivateServer::freshLogin(const QString &stem) const
{
    static int made = 0;
    ++made;
    // Stem "dyr" in process 4242, first call: user "DYR_4242_1", password "Haslo-1-4242!". This
    // counter is separate from the database names' counter.
    return {QStringLiteral("%1_%2_%3").arg(stem.toUpper()).arg(QCoreApplication::applicationPid()).arg(made),
            QStringLiteral("Haslo-%1-%2!").arg(made).arg(QCoreApplication::applicationPid())};
}

OwnServer::OwnServer(const QString &wireCrypt)
    : m_wireCrypt(wireCrypt)
{
    // "start" runs first, because PrivateServer reads the port and password files the script
    // writes into the server folder.
    script(QStringLiteral("start"));
    m_server = std::make_unique<PrivateServer>(m_dir.filePath(QStringLiteral("serwer")));
}

OwnServer::~OwnServer()
{
    // Continued first, so the stop script finds a process that is running.
    thaw();
    // The destructor must not throw, so a failed stop is only warned about.
    try {
        script(QStringLiteral("stop"));
    } catch (const std::runtime_error &error) {
        qWarning("%s", error.what());
    }
}

void OwnServer::halt()
{
    script(QStringLiteral("halt"));
}

void OwnServer::resume()
{
    script(QStringLiteral("resume"));
}

namespace {

// The server's process, or 0 when the pid file names none or a process that
// is not this server (a number the system has given to another since):
// only the test's own server is ever stopped.
pid_t serverProcess(const QTemporaryDir &dir)
{
    // A pid file that does not hold a number gives 0, and so no process.
    const pid_t pid = pid_t(readLine(dir.filePath(QStringLiteral("serwer/pid"))).toLongLong());
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    if (pid <= 0 || !environment.open(QIODevice::ReadOnly))
        return 0;
    // Entries in /proc/PID/environ are split by NUL bytes and matched whole against FIREBIRD with
    // the cleaned server path.
    const QByteArray own = "FIREBIRD=" + QFile::encodeName(QDir::cleanPath(dir.filePath(QStringLiteral("serwer"))));
    return environment.readAll().split('\0').contains(own) ? pid : 0;
}

} // namespace

void OwnServer::freeze()
{
    const pid_t pid = serverProcess(m_dir);
    if (pid == 0 || ::kill(pid, SIGSTOP) != 0)
        throw std::runtime_error("the test server could not be stopped");
    // Set only after the signal was sent, so thaw() signals only a server this object stopped.
    m_frozen = true;
}

void OwnServer::thaw()
{
    if (!m_frozen)
        return;
    // The flag is cleared first; when the process can no longer be found, no signal is sent.
    m_frozen = false;
    if (const pid_t pid = serverProcess(m_dir))
        ::kill(pid, SIGCONT);
}

void OwnServer::script(const QString &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FEROLIN_TEST_WIRECRYPT"), m_wireCrypt);
    // A test that aborts runs no destructor: the server watches for its end.
    environment.insert(QStringLiteral("FEROLIN_TEST_SERVER_OWNER"), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(FIREBIRD_SERVER_SCRIPT), {command, m_dir.filePath(QStringLiteral("serwer"))});
    // A timeout after 120 s, a crash or a nonzero exit code all throw.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("firebird-server.sh " + command.toStdString() + " failed");
}

ServerInstallation::ServerInstallation()
    : ServerInstallation(PrivateServer())
{
}

// The server member is declared before m_location and m_head, so it is made before the fresh names
// are asked of it.
ServerInstallation::ServerInstallation(const PrivateServer &onServer)
    : server(onServer)
    , m_dir(QDir::tempPath() + QStringLiteral("/ferolin-server-test-XXXXXX"))
    , m_location(server.freshLocation())
    , m_head(server.freshLogin(QStringLiteral("dyr")))
{
    // Private, as ferolin-setup makes an installation's files.
    Ferolin::PrivateFiles::restrictNewFiles();
    // The head is appointed only once both databases exist, and its user is recorded so the
    // destructor removes it.
    Ferolin::Setup::createServerDatabases(m_location, server.sysdba());
    Ferolin::Setup::appointHead(m_location, server.sysdba(), m_head);
    m_users << m_head.user;
    m_location.write(m_dir.path());
    for (const QString &name : Ferolin::Setup::dataFolders)
        QDir(m_dir.path()).mkdir(name);
}

Ferolin::ServerLogin ServerInstallation::addUser(Ferolin::Role role, const QString &stem)
{
    const Ferolin::ServerLogin user = server.freshLogin(stem);
    Ferolin::SchoolUsers(m_location, m_head).add(user.user, user.password, role);
    m_users << user.user;
    return user;
}

std::unique_ptr<Ferolin::Connection> ServerInstallation::administration(const QString &database) const
{
    // The connection name carries the database, so two administration connections to different
    // databases exist side by side.
    auto admin = std::make_unique<Ferolin::Connection>(QStringLiteral("administration-") + database);
    admin->setServer(server.host(), server.port(), server.sysdba().user, server.sysdba().password);
    admin->setDatabase(database);
    admin->connect();
    return admin;
}

ServerInstallation::~ServerInstallation()
{
    // The outer try covers a server that cannot be reached; the inner one lets each user's removal
    // fail alone, so the rest are still removed.
    try {
        Ferolin::SchoolUsers users(m_location, server.sysdba());
        for (const QString &user : std::as_const(m_users)) {
            try {
                users.remove(user);
            } catch (const Ferolin::DbError &) {
                // Removed by the test itself.
            }
        }
    } catch (const Ferolin::DbError &) {
        // The server is gone; its users go with its folder.
    }
    // The databases are dropped after their users, whether or not removing the users succeeded.
    for (const QString &name : {m_location.mainDatabase(), m_location.planDatabase()})
        Ferolin::Setup::dropServerDatabase({server.host(), server.port(), name, server.sysdba()});
}

std::unique_ptr<Ferolin::DataModule> openedDataModule(const ServerInstallation &installation)
{
    return openedDataModule(installation, installation.login());
}

std::unique_ptr<Ferolin::DataModule> openedDataModule(const ServerInstallation &installation,
                                                      const Ferolin::ServerLogin &login)
{
    auto ndb = std::make_unique<Ferolin::DataModule>();
    ndb->setServerLogin(login);
    ndb->connectDatabases(installation.folder());
    ndb->openDataSets();
    return ndb;
}

std::optional<Ferolin::Role> roleAtLogin(const ServerInstallation &installation, const Ferolin::ServerLogin &login)
{
    Ferolin::DataModule ndb;
    ndb.setServerLogin(login);
    // A refused login yields an error text, so no role; the role is read only after both databases
    // connected.
    if (!errorOf([&] { ndb.connectDatabases(installation.folder()); }).isEmpty())
        return std::nullopt;
    return ndb.role();
}
