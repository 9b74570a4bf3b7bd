#pragma once

#include "dberror.h"

#include <QString>

#include <ibase.h>

namespace Ferolin::Firebird {

// The engine's messages held in a status vector of its C API, one a line.
QString statusText(const ISC_STATUS *status);

// The codes of a status vector of its C API: every isc_... number, and the
// system's error number where a file operation failed.
EngineStatus statusOf(const ISC_STATUS *status);

} // namespace Ferolin::Firebird
