#pragma once

#include <QString>
#include <QStringList>

namespace Ferolin::Setup {

// Splits an SQL script into statements: a statement ends with a semicolon at
// the end of a line; whole-line "--" comments are dropped.
QStringList scriptStatements(const QString &script);

// Creates a new database file and runs the script in it through the Firebird
// C API, every statement in a transaction of its own that is committed before
// the next one starts (so each DDL statement is in force before rows are
// inserted). Throws DbError with the engine's message; a database that failed
// half-way is dropped again, so no half-made file is left behind.
void createDatabase(const QString &file, const QString &script);

} // namespace Ferolin::Setup
