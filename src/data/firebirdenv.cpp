#include "firebirdenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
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

void prepareEnvironment()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    QString problem;
    const QString folder =
        ensureLockFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), problem);
    problemText() = problem;
    if (!folder.isEmpty())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

QString lockFolderProblem()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return {};
    return problemText();
}

} // namespace Ferolin::Firebird
