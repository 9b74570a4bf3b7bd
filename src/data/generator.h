#pragma once

#include <QObject>

namespace Ferolin {

class Connection;

// A database generator: each call gives its next value, incremented by one.
class Generator : public QObject
{
    Q_OBJECT

public:
    Generator(Connection *connection, const QString &sequenceName, const QString &name, QObject *parent = nullptr);

    QString sequenceName() const { return m_sequenceName; }
    qint64 nextValue();

private:
    Connection *m_connection;
    QString m_sequenceName;
};

} // namespace Ferolin
