#include "firebirdenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <mutex>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ferolin::Firebird {

namespace {

QString &clientFolder()
{
    static QString folder;
    return folder;
}

QString &problemText()
{
    static QString problem;
    return problem;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The character set of the locale the environment names, as the engine
// finds it: it reads the environment, not this process's locale.
QByteArray environmentCodeset()
{
    const QByteArray current = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    const QByteArray codeset = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, current.constData());
    return codeset;
}

// Qt hands the engine every file name in UTF-8, whatever the locale. The
// engine converts a file name from the locale's character set, so under a
// locale without one that holds Polish letters (LC_ALL=C) it refuses a folder
// such as "Szkoła" ("Cannot transliterate character"). Its character
// classification is made UTF-8; every other category keeps its value.
bool utf8Environment()
{
    const QByteArray codeset = environmentCodeset().toUpper();
    return codeset == "UTF-8" || codeset == "UTF8";
}

void useUtf8FileNames()
{
    if (utf8Environment())
        return;
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        // LC_ALL outranks every category: spread over them, LC_CTYPE alone can change.
        for (const char *category : {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"})
            qputenv(category, all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_CTYPE", "C.UTF-8");
}

// The client library reads its configuration once, from the folder FIREBIRD
// names (else its own root). The program gives it one of its own that takes
// in that configuration and adds how long to wait for a server: the default
// would let a connect to a server that does not answer hang for minutes.
void useClientConfiguration()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return; // the library's own configuration, its own waits
    QString base = qEnvironmentVariable("FIREBIRD");
    if (base.isEmpty())
        base = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
    const QString folder = QDir(runtime).filePath(QStringLiteral("ferolin-klient-%1").arg(::getpid()));
    QDir(folder).removeRecursively();
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
        return;
    QByteArray settings = "# Made by Ferolin at its start; removed when it ends.\n";
    const QString baseSettings = QDir(base).filePath(QStringLiteral("firebird.conf"));
    if (QFileInfo::exists(baseSettings))
        settings += "include " + QFile::encodeName(baseSettings) + '\n';
    // Later lines win. A server's computer that does not take the
    // connection (a cable pulled) is given up after this many seconds.
    settings += "ConnectTimeout = " + QByteArray::number(clientConnectTimeout) + "\n";
    // A word to the server every so often while an answer is awaited, so
    // that a connection a firewall dropped is noticed.
    settings += "DummyPacketInterval = " + QByteArray::number(clientDummyPacketInterval) + "\n";
    QFile file(QDir(folder).filePath(QStringLiteral("firebird.conf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size()) {
        QDir(folder).removeRecursively();
        return;
    }
    file.close();
    for (const char *name : {"databases.conf", "plugins.conf", "firebird.msg"})
        QFile::link(QDir(base).filePath(QString::fromLatin1(name)), QDir(folder).filePath(QString::fromLatin1(name)));
    clientFolder() = folder;
    std::atexit([] { QDir(clientFolder()).removeRecursively(); });
    qputenv("FIREBIRD", QFile::encodeName(folder));
}

} // namespace

QString ensureLockFolder(const QString &runtimeFolder, QString &problem)
{
    problem.clear();
    if (runtimeFolder.isEmpty() || !QFileInfo(runtimeFolder).isDir()) {
        problem = QStringLiteral("Nie można ustalić folderu na pliki blokad bazy danych: folder plików "
                                 "tymczasowych użytkownika (XDG_RUNTIME_DIR) nie istnieje albo nie jest prywatny.");
        return {};
    }
    const QString folder = QDir(runtimeFolder).filePath(QStringLiteral("ferolin-firebird"));
    const QByteArray path = QFile::encodeName(folder);
    // Made for the user alone from the start, never widened afterwards.
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        problem = QStringLiteral("Nie można utworzyć folderu %1 na pliki blokad bazy danych: %2.")
                      .arg(shown(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        problem = QStringLiteral("%1 nie jest folderem, a program chce w nim trzymać pliki blokad bazy danych. "
                                 "Usuń go i uruchom program ponownie.")
                      .arg(shown(folder));
        return {};
    }
    if (status.st_uid != ::getuid()) {
        problem = QStringLiteral("Folder %1 na pliki blokad bazy danych należy do innego użytkownika, więc program "
                                 "z niego nie skorzysta. Usuń go i uruchom program ponownie.")
                      .arg(shown(folder));
        return {};
    }
    if (status.st_mode & (S_IWGRP | S_IWOTH)) {
        problem = QStringLiteral("W folderze %1 na pliki blokad bazy danych mogą zapisywać inni użytkownicy, więc "
                                 "program z niego nie skorzysta. Usuń go i uruchom program ponownie.")
                      .arg(shown(folder));
        return {};
    }
    return folder;
}

void restartWithUtf8FileNames(char *argv[])
{
    if (utf8Environment())
        return;
    // Without C.UTF-8 the new start would be no better: go on as it is.
    const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (!utf8)
        return;
    ::freelocale(utf8);
    useUtf8FileNames();
    ::execv("/proc/self/exe", argv);
}

void prepareEnvironment()
{
    // Once per process. It reads the locale (setlocale) and writes the
    // environment, neither of which glibc lets one thread do while another
    // uses them: the first call comes from main, before any thread starts;
    // the engine's attachments on worker threads find it done.
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        useUtf8FileNames();
        useClientConfiguration();
        if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
            return;
        QString problem;
        const QString folder =
            ensureLockFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), problem);
        problemText() = problem;
        if (!folder.isEmpty())
            qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    });
}

QString clientConfiguration()
{
    return clientFolder();
}

QString lockFolderProblem()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return {};
    return problemText();
}

} // namespace Ferolin::Firebird
