#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace Ferolin {

// The title of the program: the taskbar entry, the main window's caption and
// the title of every message box.
inline const QString applicationTitle = QStringLiteral("Ferolin");

// The message as the error box shows it: a full stop is appended when the last
// character's code is above that of the full stop, so "Brak pliku" gets one and
// "Gotowe." or "Błąd (3)" do not.
QString withFullStop(const QString &message);

// The one standard error box: stop icon, one OK button, the application title.
// Modal; returns when the user has closed it.
void showError(const QString &message);

// The error box of a failed action: the headline names what failed ("Nie
// udało się zapisać ucznia."), the details below it say why, in the words of
// the engine or of the data layer.
void showError(const QString &headline, const QString &details);

// The program's own messages: a plain box with one OK button and the
// application title, no icon. Modal; returns when the user has closed it.
void showMessage(const QString &message);

// The text of an error for the user: the engine's own message for the data
// layer's errors.
QString errorMessage(const std::exception &error);

// The headline of a failure whose handler names no action.
inline const QString defaultFailureHeadline = QStringLiteral("Nie udało się wykonać tej czynności.");

// Every handler runs through here, so that no exception ever reaches Qt's
// event loop: a failure ends the handler at the failing step, is written to
// the log and shown in the error box under headline, and the program goes on.
// Returns true when the handler finished without an error.
//
// A post or delete refused because someone else changed or deleted the
// record meanwhile is no failure but a question (conflictbox.h): when the
// user writes theirs over, the handler runs again from its start; otherwise
// it ends there, the record as stored shown (dropped) or the values typed
// kept (back to editing).
bool guard(const QString &headline, const std::function<void()> &handler);
bool guard(const std::function<void()> &handler);

// What became of a handler run by guardWrite().
enum class GuardOutcome { Done, Failed, DroppedMine };
// guard() telling apart the end a record dialog closes on: the user dropped
// what was typed for someone else's version.
GuardOutcome guardWrite(const QString &headline, const std::function<void()> &handler);

// The headline of a failure because the connection to the database server
// was lost (DbError::connectionLost): the work's own headline comes below it,
// then the engine's words.
inline const QString lostConnectionHeadline = QStringLiteral("Utracono połączenie z serwerem baz danych.");

// The error box of a failure under headline, as guard() shows it (not logged).
void showFailure(const QString &headline, const std::exception &error);

// A failure met outside guard(): an error caught where the work goes on, or
// one that arrived as a text. Written to the log and shown under headline,
// as guard() does.
void reportFailure(const QString &headline, const std::exception &error);
void reportFailure(const QString &headline, const QString &details);

} // namespace Ferolin
