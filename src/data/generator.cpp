/*
 * Gives named access to one database sequence: each nextValue call forwards the sequence name to
 * the connection's nextValue.
 */
#include "generator.h"

#include "connection.h"

namespace Ferolin {

Generator::Generator(Connection *connection, const QString &sequenceName, const QString &name, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_sequenceName(sequenceName)
{
    setObjectName(name);
}

qint64 Generator::nextValue()
{
    return m_connection->nextValue(m_sequenceName);
}

} // namespace Ferolin
