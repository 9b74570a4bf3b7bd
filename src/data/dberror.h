#pragma once

#include <QString>

#include <stdexcept>

namespace Ferolin {

// The one error the data layer raises. It carries the engine's own message
// (or the dataset layer's, for misuse such as posting in browse state), so that
// the application's error box can show every database failure the same way.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace Ferolin
