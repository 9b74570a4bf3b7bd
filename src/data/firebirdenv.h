#pragma once

#include <QString>

namespace Ferolin::Firebird {

// The embedded engine keeps its lock files in /tmp/firebird, a folder that the
// first user to run it owns; anyone else then fails to open any database. Every
// process that touches Firebird calls this before its first Firebird call: it
// points FIREBIRD_LOCK at the folder "ferolin-firebird" in the user's runtime
// folder (QStandardPaths::RuntimeLocation), made private to the user, unless
// the caller already chose one. Connecting is refused while lockFolderProblem()
// says why that folder cannot be used. Under a locale that is not UTF-8 it
// also makes the environment's LC_CTYPE UTF-8, so that the engine takes file
// names with Polish letters as Qt gives them, in UTF-8. It also gives the engine's client a configuration of the program's own (in
// the runtime folder, for the life of the process): the one FIREBIRD named,
// or the system's, with the waits below. The work is done once
// per process, by the first call, which must come before any thread starts
// (main calls it first thing); later calls return at once.
void prepareEnvironment();

// Seconds the client waits for a server's computer to take a new connection
// (a server that takes it and then says nothing is ServerProbe's), and
// between its words to a server that keeps it waiting.
inline constexpr int clientConnectTimeout = 5;
inline constexpr int clientDummyPacketInterval = 30;

// The client configuration prepareEnvironment made; empty when it made none.
QString clientConfiguration();

// The engine's client library reads the locale's character set once, as it is
// loaded; a program linked to it calls this first thing in main. Under a
// locale that is not UTF-8 it makes LC_CTYPE UTF-8 (as prepareEnvironment
// does) and starts the program anew with the same arguments; otherwise, or if
// the system lacks C.UTF-8, it returns at once.
void restartWithUtf8FileNames(char *argv[]);

// What keeps the engine from a safe lock folder, in words for the user; empty
// when FIREBIRD_LOCK is set.
QString lockFolderProblem();

// The lock folder inside runtimeFolder, made (for the user alone) if missing.
// Empty, with the reason in problem, when it cannot be made, or when it is not
// a folder of the user's own that nobody else may write into: lock files
// another user controls could block or mislead the engine.
QString ensureLockFolder(const QString &runtimeFolder, QString &problem);

// The user and password every connection of the program uses. The embedded
// engine does not check the password; the files still carry a fixed owner.
inline constexpr char16_t userName[] = u"SYSDBA";
inline constexpr char16_t password[] = u"masterkey";

} // namespace Ferolin::Firebird
