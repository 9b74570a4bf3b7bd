#pragma once

#include "errortext.h"

#include <QString>

#include <exception>
#include <functional>

namespace Ferolin {

class DbError;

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
    // whether it ran through without an error. A write refused because
    // someone else changed or deleted the record meanwhile goes to the
    // conflict handler instead, and the action runs again when it says so.
    static bool guard(const QString &headline, const std::function<void()> &action);

    // Asks the user about a write that met someone else's change (a
    // DbError with a RowConflict) and settles the dataset as answered;
    // returns whether the action is to run again. Without one, such a
    // refusal is reported as any other error.
    using ConflictHandler = std::function<bool(const QString &headline, const DbError &conflict)>;
    static void setConflictHandler(ConflictHandler handler);
};

} // namespace Ferolin
