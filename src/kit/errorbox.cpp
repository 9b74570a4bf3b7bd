/*
 * Shows the program's message boxes and runs handlers under guard. guardWrite() runs the handler
 * and turns a row conflict into settleConflict()'s question, running the handler again after
 * WriteMine. Other failures go to reportFailure(), which logs them and then shows them through
 * showFailure(). showFailure() picks the wording: lost connection with unknown commit, lost
 * connection, full disk, or else the error's own text.
 */
#include "errorbox.h"

#include "centredbox.h"
#include "conflictbox.h"

#include "controlerrors.h"
#include "dberror.h"
#include "diskspace.h"
#include "errorlog.h"
#include "errortext.h"

#include <new>
#include <stdexcept>
#include <system_error>


namespace Ferolin {

QString withFullStop(const QString &message)
{
    // An empty message stays empty rather than becoming a lone full stop.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showError(const QString &message)
{
    CentredBox box(QMessageBox::Critical, withFullStop(message));
    box.setObjectName(QStringLiteral("errorBox"));
    box.exec();
}

void showError(const QString &headline, const QString &details)
{
    CentredBox box(QMessageBox::Critical, headline);
    box.setObjectName(QStringLiteral("errorBox"));
    // Trimming comes first. A trailing line break has a code below the full stop, so without
    // trimming "Brak pliku\n" would get no full stop.
    box.setInformativeText(withFullStop(details.trimmed()));
    // The headline stands out; the engine's words get room for whole lines.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; }"
                                     "QLabel#qt_msgbox_informativelabel { min-width: 380px; }"));
    box.exec();
}

void showMessage(const QString &message)
{
    CentredBox box(QMessageBox::NoIcon, message);
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

QString errorMessage(const std::exception &error)
{
    return errorText(error);
}

GuardOutcome guardWrite(const QString &headline, const std::function<void()> &handler)
{
    // The loop repeats only through the continue after WriteMine, and every other path returns.
    // Each conflict met on a rerun asks the user again.
    for (;;) {
        try {
            handler();
            return GuardOutcome::Done;
        } catch (const DbError &error) {
            // A DbError without a row conflict is reported like any other failure.
            if (error.rowConflict() == RowConflict::None) {
                reportFailure(headline, error);
                return GuardOutcome::Failed;
            }
            switch (settleConflict(error, headline)) {
            case ConflictChoice::WriteMine:
                continue;
            case ConflictChoice::DropMine:
                return GuardOutcome::DroppedMine;
            case ConflictChoice::KeepEditing:
                return GuardOutcome::Failed;
            }
        } catch (const std::exception &error) {
            reportFailure(headline, error);
        } catch (...) {
            // An exception that is not a std::exception still reaches the user, with a fixed text.
            reportFailure(headline, unknownErrorText);
        }
        return GuardOutcome::Failed;
    }
}

bool guard(const QString &headline, const std::function<void()> &handler)
{
    // DroppedMine counts as false here, just like Failed.
    return guardWrite(headline, handler) == GuardOutcome::Done;
}

bool guard(const std::function<void()> &handler)
{
    return guard(defaultFailureHeadline, handler);
}

void showFailure(const QString &headline, const std::exception &error)
{
    // Not the work refused but the server gone: said first, with what to do.
    const auto *dbError = dynamic_cast<const DbError *>(&error);
    // The commit-unknown case must come first, because it also has connectionLost() set.
    if (dbError && dbError->connectionLost() && dbError->commitUnknown()) {
        showError(lostConnectionHeadline,
                  headline
                      + QStringLiteral("\nNie wiadomo, czy zmiana została zapisana: połączenie przerwano w chwili "
                                       "zatwierdzania. To, co wpisano, zostaje w oknie. Gdy serwer znów będzie "
                                       "dostępny, sprawdź, czy zmiana jest zapisana, zanim zapiszesz ją "
                                       "ponownie.\n\nKomunikat serwera: ")
                      + dbError->message());
        return;
    }
    if (dbError && dbError->connectionLost()) {
        showError(lostConnectionHeadline,
                  headline
                      + QStringLiteral("\nNiczego nie zapisano; to, co wpisano, zostaje w oknie. Program połączy się z "
                                       "serwerem ponownie, gdy ten znów będzie dostępny: wtedy spróbuj jeszcze "
                                       "raz.\n\nKomunikat serwera: ")
                      + dbError->message());
        return;
    }
    // A full disk in the engine's English ("I/O error … write"), said in Polish.
    if (dbError) {
        // An empty result means the error is not a full disk, so it falls through to the general
        // text.
        if (const QString full = DiskSpace::engineFullDiskMessage(dbError->status(), dbError->message());
            !full.isEmpty()) {
            showError(headline, full);
            return;
        }
    }
    showError(headline, errorMessage(error));
}

void reportFailure(const QString &headline, const std::exception &error)
{
    // The failure is logged before the box appears, so the entry exists even while the modal box
    // stays open.
    ErrorLog::logFailure(headline, error);
    showFailure(headline, error);
}

void reportFailure(const QString &headline, const QString &details)
{
    // The data layer's texts may end in a line break: not in the log's line.
    ErrorLog::logFailure(headline, std::runtime_error(details.trimmed().toStdString()));
    showError(headline, details);
}

} // namespace Ferolin
