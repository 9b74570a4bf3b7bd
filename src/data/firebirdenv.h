#pragma once

#include <QString>

namespace Ferolin::Firebird {

// The embedded engine keeps its lock files in /tmp/firebird, a folder that the
// first user to run it owns; anyone else then fails to open any database. Every
// process that touches Firebird calls this before its first Firebird call: it
// points FIREBIRD_LOCK at a folder of the current user's own, unless the caller
// already chose one.
void prepareEnvironment();

// The user and password every connection of the program uses. The embedded
// engine does not check the password; the files still carry a fixed owner.
inline constexpr char16_t userName[] = u"SYSDBA";
inline constexpr char16_t password[] = u"masterkey";

} // namespace Ferolin::Firebird
