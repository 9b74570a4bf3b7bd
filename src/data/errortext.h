#pragma once

#include "dberror.h"

#include <QString>

#include <new>
#include <stdexcept>
#include <system_error>

namespace Ferolin {

// The one text for a failure of which nothing is known (an exception that is
// not a std::exception).
inline const QString unknownErrorText = QStringLiteral("Nieznany błąd.");

// What the user reads of a failure. The program's own failures are runtime
// errors with a Polish text; what the C++ library throws (out of memory, an
// index out of range, a system call's error) carries an English one, which
// the user never reads.
inline QString errorText(const std::exception &error)
{
    if (const auto *dbError = dynamic_cast<const DbError *>(&error))
        return dbError->message();
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QStringLiteral("Zabrakło pamięci operacyjnej, więc czynności nie dokończono");
    if (dynamic_cast<const std::runtime_error *>(&error) && !dynamic_cast<const std::system_error *>(&error))
        return QString::fromUtf8(error.what());
    return unknownErrorText;
}

} // namespace Ferolin
