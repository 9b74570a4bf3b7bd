#include "controlerrors.h"

#include "dberror.h"
#include "errorlog.h"

#include <QDebug>

#include <stdexcept>

namespace Ferolin {

namespace {

ControlErrors::Handler &handler()
{
    static ControlErrors::Handler current;
    return current;
}

ControlErrors::ConflictHandler &conflictHandler()
{
    static ControlErrors::ConflictHandler current;
    return current;
}

void warn(const std::exception &error)
{
    qWarning("%s", error.what());
}

} // namespace

void ControlErrors::setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

void ControlErrors::report(const QString &headline, const std::exception &error)
{
    // Called from Qt's event handlers: a handler that throws itself must not
    // take the program down either.
    try {
        ErrorLog::logFailure(headline, error);
        if (handler())
            handler()(headline, error);
        else
            warn(error);
    } catch (const std::exception &failure) {
        warn(failure);
    } catch (...) {
        qWarning("error handler failed");
    }
}

void ControlErrors::setConflictHandler(ConflictHandler handler)
{
    conflictHandler() = std::move(handler);
}

bool ControlErrors::guard(const QString &headline, const std::function<void()> &action)
{
    for (;;) {
        try {
            action();
            return true;
        } catch (const DbError &error) {
            if (error.rowConflict() == RowConflict::None || !conflictHandler()) {
                report(headline, error);
                return false;
            }
            // A question, not a failure: typed in place, the text must not
            // be refused again and again with no way on.
            bool again = false;
            try {
                again = conflictHandler()(headline, error);
            } catch (const std::exception &failure) {
                report(headline, failure);
            }
            if (!again)
                return false;
        } catch (const std::exception &error) {
            report(headline, error);
            return false;
        } catch (...) {
            report(headline, std::runtime_error(unknownErrorText.toStdString()));
            return false;
        }
    }
}

} // namespace Ferolin
