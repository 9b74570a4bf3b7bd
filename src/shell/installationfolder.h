#pragma once

#include <QString>

namespace Ferolin {

// The user's own installation: this folder inside the home folder.
inline const QString userInstallationName = QStringLiteral("Ferolin");

// Whether folder is an installation: it holds a database or a data folder of
// one. A folder that has lost a database still counts, so that the loss is
// reported rather than passed over for another folder.
bool isInstallation(const QString &folder);

// The installation to work on, ending with a separator: the program's own
// folder (programDir) when that is an installation, as ferolin-setup and
// scripts/run.sh make them; otherwise, for a program installed by the
// system's package or started from a build, homeFolder/Ferolin.
QString chooseProgramFolder(const QString &programDir, const QString &homeFolder);

// Whether prepareUserInstallation would lay out a new installation in folder:
// it holds neither database, nor any trace of data that went missing (a
// restore's journal, a safety copy, an upgrade's copies).
bool needsNewInstallation(const QString &folder);

// Readies the user's installation folder for a program that lives elsewhere
// (programDir): when folder holds neither database, lays out a new
// installation there with the help document of programDir; otherwise only
// brings that help document up to date. Data already there is never touched,
// and a folder holding one database only is left for start-up to report.
// Returns whether it made a new installation. Throws Setup::SetupError or
// DbError when the new installation cannot be made.
bool prepareUserInstallation(const QString &folder, const QString &programDir);

} // namespace Ferolin
