#include "firebirdenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <mutex>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ferolin::Firebird {

namespace {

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

QString lockFolderProblem()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return {};
    return problemText();
}

} // namespace Ferolin::Firebird
