#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace Ferolin {

// The failures the user was told of, with what the log needs to find their
// cause: the statement that failed and the engine's status codes.
Q_DECLARE_LOGGING_CATEGORY(failureLog)

namespace ErrorLog {

// The log in the installation folder, and its older parts beside it
// (ferolin.log.1 the newest … ferolin.log.3 the oldest).
inline const QString fileName = QStringLiteral("ferolin.log");
inline constexpr qint64 rotationSize = 1024 * 1024;
inline constexpr int keptParts = 3;

// From now on the messages of failureLog also go to ferolin.log in folder,
// each with its date and time; other messages go where they went. Called
// again, it moves the log to another folder.
void start(const QString &folder);
// The log goes nowhere from now on.
void stop();

// Writes one failure to failureLog: the headline the user read, the error's
// text and, for the data layer's errors, the statement and the engine's
// status. Bound values are not written: they hold personal data.
void logFailure(const QString &headline, const std::exception &error);

// Appends one line to file, first moving a file that the line would take
// beyond limit aside (file.1, older parts shifted up to file.3, the oldest
// dropped). The log is private to the user. Never writes the engine's
// password.
void append(const QString &file, const QString &line, qint64 limit = rotationSize);

} // namespace ErrorLog

} // namespace Ferolin
