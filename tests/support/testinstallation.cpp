/*
 * Gives each test its own installation folder by copying both databases from a template folder
 * built once per process, then adding the data folders with private permissions. templateFolder()
 * prepares the Firebird environment and creates the template on the first construction, so only
 * that first construction is slow. connect() records each connection name, so the destructor can
 * close and remove every one of them. m_dir, destroyed after the destructor body, then deletes the
 * folder. schemaScript() reads the schema scripts from the resources.
 */
#include "testinstallation.h"

#include "dberror.h"
#include "firebirdenv.h"
#include "firebirdscript.h"
#include "installer.h"
#include "privatefiles.h"

#include <QDir>
#include <QFile>
#include <QSqlError>

#include <memory>
#include <stdexcept>

namespace {

// The lambda runs only on the first call. If it throws, the static is left uninitialised and a
// later call tries again.
const QString &templateFolder()
{
    static std::unique_ptr<QTemporaryDir> dir = [] {
        Ferolin::Firebird::prepareEnvironment();
        auto made = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ferolin-template-XXXXXX"));
        if (!made->isValid())
            throw std::runtime_error("cannot make a temporary folder");
        Ferolin::Setup::createDatabases(made->path());
        return made;
    }();
    static const QString path = dir->path();
    return path;
}

} // namespace

QString schemaScript(const QString &name)
{
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no schema script " + name.toStdString());
    return QString::fromUtf8(file.readAll());
}

void createFirstVersionInstallation(const QString &folder)
{
    Ferolin::Setup::createDatabase(folder + Ferolin::Setup::mainDatabaseFile, schemaScript(QStringLiteral("dyrdb.sql")));
    Ferolin::Setup::createDatabase(folder + Ferolin::Setup::planDatabaseFile,
                                   schemaScript(QStringLiteral("bazadyrplan.sql")));
}

TestInstallation::TestInstallation()
    : m_dir(QDir::tempPath() + QStringLiteral("/ferolin-test-XXXXXX"))
{
    const QDir source(templateFolder());
    const QDir target(m_dir.path());
    for (const QString &name : {Ferolin::Setup::mainDatabaseFile, Ferolin::Setup::planDatabaseFile}) {
        if (!QFile::copy(source.filePath(name), target.filePath(name)))
            throw std::runtime_error("cannot copy the template database");
        // The copies are narrowed to owner read and write, whatever the template file allowed.
        QFile::setPermissions(target.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    // As the program makes them, whatever the umask the tests run under.
    for (const QString &name : Ferolin::Setup::dataFolders) {
        target.mkdir(name);
        Ferolin::PrivateFiles::makePrivate(target.filePath(name));
    }
}

TestInstallation::~TestInstallation()
{
    for (const QString &name : std::as_const(m_connections)) {
        // database(name, false) returns the handle without opening it. That temporary is gone
        // before removeDatabase runs, which would otherwise warn of a connection still in use.
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
}

QString TestInstallation::folder() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestInstallation::filePath(const QString &name) const
{
    return folder() + name;
}

QSqlDatabase TestInstallation::connect(const QString &databaseFile)
{
    // The folder path and the file name make the connection name unique across installations that
    // are alive at the same time.
    const QString name = QStringLiteral("test-%1-%2").arg(m_dir.path(), databaseFile);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setDatabaseName(filePath(databaseFile));
    db.setUserName(QString::fromUtf16(Ferolin::Firebird::userName));
    db.setPassword(QString::fromUtf16(Ferolin::Firebird::password));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        throw Ferolin::DbError(db.lastError().text());
    m_connections << name;
    return db;
}
