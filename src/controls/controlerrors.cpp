#include "controlerrors.h"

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

bool ControlErrors::guard(const QString &headline, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        report(headline, error);
    } catch (...) {
        report(headline, std::runtime_error(unknownErrorText.toStdString()));
    }
    return false;
}

} // namespace Ferolin
