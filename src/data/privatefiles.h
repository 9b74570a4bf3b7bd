#pragma once

#include <QString>
#include <QStringList>

namespace Ferolin::PrivateFiles {

// An installation holds pupils' and staff's personal data: nothing in it is
// for the other users of the computer. Folders are 0700 and files 0600
// (programs 0700).

// From now on what this process creates is private to the user, whatever
// umask it was started with. Called first thing in main().
void restrictNewFiles();

// Takes the group's and others' rights from one file or folder (a symbolic
// link is left alone). For what the engine creates with its own modes (a
// database file is 0660 whatever the umask). Returns whether it changed.
bool makePrivate(const QString &path);

// makePrivate for folder and everything under it, links not followed.
// Returns how many entries it changed.
int makeTreePrivate(const QString &folder);

// The start-up pass for installations made by earlier versions: makes the
// installation folder and everything in it private. The folders named in
// largeFolders (the documents, which may hold many files) are only walked
// when something else had to be changed, so that a private installation
// costs little at every start. Returns how many entries it changed.
int makeInstallationPrivate(const QString &folder, const QStringList &largeFolders);

} // namespace Ferolin::PrivateFiles
