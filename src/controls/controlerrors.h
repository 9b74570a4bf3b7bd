#pragma once

#include "errortext.h"

#include <QString>

#include <exception>
#include <functional>

namespace Ferolin {

// Where the data-aware controls send what the data layer throws while they
// handle a user's action (a record that fails to post when the grid moves, an
// edit that cannot start). Exceptions must not escape into Qt's event loop, so
// the controls catch them, log them and hand them, with a headline naming the
// action, to the application's handler, which shows its error box. Without a
// handler they are logged with qWarning.
class ControlErrors
{
public:
    using Handler = std::function<void(const QString &headline, const std::exception &)>;

    // An empty handler restores the default.
    static void setHandler(Handler handler);
    static void report(const QString &headline, const std::exception &error);

    // Runs an action, reporting whatever it throws under headline. Returns
    // whether it ran through without an error.
    static bool guard(const QString &headline, const std::function<void()> &action);
};

} // namespace Ferolin
