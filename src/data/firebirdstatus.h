#pragma once

#include <QString>

#include <ibase.h>

namespace Ferolin::Firebird {

// The engine's messages held in a status vector of its C API, one a line.
QString statusText(const ISC_STATUS *status);

} // namespace Ferolin::Firebird
