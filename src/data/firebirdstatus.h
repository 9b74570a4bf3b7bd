#pragma once

#include "dberror.h"

#include <QString>

#include <ibase.h>

namespace Ferolin::Firebird {

static_assert(NetworkCode::networkError == isc_network_error);
static_assert(NetworkCode::netReadError == isc_net_read_err);
static_assert(NetworkCode::netWriteError == isc_net_write_err);
static_assert(NetworkCode::lostDbConnection == isc_lost_db_connection);
static_assert(NetworkCode::connLost == isc_conn_lost);
static_assert(NetworkCode::attShutdown == isc_att_shutdown);
static_assert(NetworkCode::shutdown == isc_shutdown);
static_assert(NetworkCode::netServerShutdown == isc_net_server_shutdown);

// The engine's messages held in a status vector of its C API, one a line.
QString statusText(const ISC_STATUS *status);

// The codes of a status vector of its C API: every isc_... number, and the
// system's error number where a file operation failed.
EngineStatus statusOf(const ISC_STATUS *status);

} // namespace Ferolin::Firebird
