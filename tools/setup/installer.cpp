#include "installer.h"

#include "connection.h"
#include "firebirdscript.h"
#include "privatefiles.h"
#include "upgrades.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Ferolin::Setup {

namespace {

QString readScript(const QString &name)
{
    QFile file(QStringLiteral(":/schema/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw SetupError(QStringLiteral("Brak skryptu schematu %1").arg(name));
    return QString::fromUtf8(file.readAll());
}

void refuseExistingDatabases(const QDir &dir)
{
    for (const QString &name : {mainDatabaseFile, planDatabaseFile}) {
        if (QFileInfo::exists(dir.filePath(name)))
            throw SetupError(QStringLiteral("W folderze %1 jest już baza danych %2. "
                                            "Niczego nie zmieniono; na nową instalację wskaż inny folder.")
                                 .arg(QDir::toNativeSeparators(dir.absolutePath()), name));
    }
}

// The outermost folder of path that does not exist yet; empty when path exists.
QString topmostMissing(const QString &path)
{
    QString missing;
    QFileInfo info(path);
    while (!info.exists()) {
        missing = info.absoluteFilePath();
        const QString parent = info.absolutePath();
        if (parent == missing)
            break;
        info = QFileInfo(parent);
    }
    return missing;
}

void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw SetupError(QStringLiteral("Nie można skopiować %1 do %2").arg(from, to));
    // The copy takes the modes of the program's own files, readable by all.
    PrivateFiles::makePrivate(to);
}

} // namespace

QStringList createDatabases(const QString &folder)
{
    const QDir dir(folder);
    refuseExistingDatabases(dir);
    const QString mainFile = dir.filePath(mainDatabaseFile);
    const QString planFile = dir.filePath(planDatabaseFile);
    createDatabase(mainFile, readScript(QStringLiteral("dyrdb.sql")));
    try {
        createDatabase(planFile, readScript(QStringLiteral("bazadyrplan.sql")));
        // The scripts are the first schema; a new installation gets every
        // later step too, exactly as an old one does at its next start.
        const Schema::UpgradeSteps &steps = Schema::upgradeSteps();
        for (const auto &[file, fileSteps] : {std::pair{mainFile, &steps.main}, std::pair{planFile, &steps.plan}}) {
            Connection db(QStringLiteral("setup"));
            db.setDatabase(file);
            db.connect();
            Schema::upgradeDatabase(db, *fileSteps);
        }
    } catch (...) {
        QFile::remove(mainFile);
        QFile::remove(planFile);
        throw;
    }
    return {mainFile, planFile};
}

namespace {

// Lays out the installation, copying the given files of programDir into it.
QStringList layOut(const QString &folder, const QString &programDir, const QStringList &copied)
{
    const QDir dir(QFileInfo(folder).absoluteFilePath());
    refuseExistingDatabases(dir);

    const QDir source(programDir);
    for (const QString &name : copied) {
        if (!QFileInfo::exists(source.filePath(name)))
            throw SetupError(QStringLiteral("Brak pliku %1 w folderze %2").arg(name, source.absolutePath()));
    }

    const QFileInfo target(dir.absolutePath());
    if (target.exists() && !target.isDir())
        throw SetupError(
            QStringLiteral("Nie można utworzyć folderu %1: w jego miejscu jest plik").arg(dir.absolutePath()));

    // What this call makes, it removes again when it fails: a second try
    // must not find a half-made installation or an empty folder in its way.
    const QString madeFolder = topmostMissing(dir.absolutePath());
    QStringList made;
    try {
        if (!madeFolder.isEmpty() && !QDir().mkpath(dir.absolutePath()))
            throw SetupError(QStringLiteral("Nie można utworzyć folderu %1").arg(dir.absolutePath()));
        made = createDatabases(dir.absolutePath());
        for (const QString &name : dataFolders) {
            if (!dir.exists(name)) {
                if (!dir.mkdir(name))
                    throw SetupError(QStringLiteral("Nie można utworzyć folderu %1").arg(dir.filePath(name)));
                made << dir.filePath(name);
            }
        }
        for (const QString &name : copied) {
            copyFile(source.filePath(name), dir.filePath(name));
            made << dir.filePath(name);
        }
    } catch (...) {
        if (!madeFolder.isEmpty()) {
            QDir(madeFolder).removeRecursively();
        } else {
            for (auto path = made.crbegin(); path != made.crend(); ++path) {
                if (QFileInfo(*path).isDir())
                    QDir().rmdir(*path);
                else
                    QFile::remove(*path);
            }
        }
        throw;
    }
    return made;
}

} // namespace

QStringList install(const QString &folder, const QString &programDir)
{
    return layOut(folder, programDir, {programFile, helpFile});
}

QStringList installData(const QString &folder, const QString &programDir)
{
    return layOut(folder, programDir, {helpFile});
}

} // namespace Ferolin::Setup
