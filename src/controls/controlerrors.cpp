#include "controlerrors.h"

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

void ControlErrors::report(const std::exception &error)
{
    // Called from Qt's event handlers: a handler that throws itself must not
    // take the program down either.
    try {
        if (handler())
            handler()(error);
        else
            warn(error);
    } catch (const std::exception &failure) {
        warn(failure);
    } catch (...) {
        qWarning("error handler failed");
    }
}

bool ControlErrors::guard(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        report(error);
    } catch (...) {
        report(std::runtime_error("Nieznany błąd"));
    }
    return false;
}

} // namespace Ferolin
