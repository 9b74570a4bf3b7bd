#include "errorbox.h"

#include "controlerrors.h"
#include "dberror.h"
#include "errorlog.h"

#include <QApplication>
#include <QMessageBox>

#include <new>
#include <stdexcept>
#include <system_error>


namespace Ferolin {

namespace {

// A message box centred over the window it belongs to, a frameless dialog
// included, which the window system would not centre it over.
class CentredBox : public QMessageBox
{
public:
    CentredBox(Icon icon, const QString &text)
        : QMessageBox(icon, applicationTitle, text, QMessageBox::Ok, owner())
    {}

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        if (QWidget *over = parentWidget()) {
            QRect frame = frameGeometry();
            frame.moveCenter(over->window()->frameGeometry().center());
            move(frame.topLeft());
        }
    }

private:
    // The modal window in front, else the active one: the box comes up on
    // top of the dialog whose handler failed.
    static QWidget *owner()
    {
        if (QWidget *modal = QApplication::activeModalWidget())
            return modal;
        return QApplication::activeWindow();
    }
};

} // namespace

QString withFullStop(const QString &message)
{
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
    if (const auto *dbError = dynamic_cast<const DbError *>(&error))
        return dbError->message();
    // The program's own failures are runtime errors with a Polish text; what
    // the C++ library throws (out of memory, an index out of range, a system
    // call's error) carries an English one, which the user never reads.
    if (dynamic_cast<const std::bad_alloc *>(&error))
        return QStringLiteral("Zabrakło pamięci operacyjnej, więc czynności nie dokończono");
    if (dynamic_cast<const std::runtime_error *>(&error) && !dynamic_cast<const std::system_error *>(&error))
        return QString::fromUtf8(error.what());
    return unknownErrorText;
}

bool guard(const QString &headline, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        reportFailure(headline, error);
    } catch (...) {
        reportFailure(headline, unknownErrorText);
    }
    return false;
}

bool guard(const std::function<void()> &handler)
{
    return guard(defaultFailureHeadline, handler);
}

void reportFailure(const QString &headline, const std::exception &error)
{
    ErrorLog::logFailure(headline, error);
    showError(headline, errorMessage(error));
}

void reportFailure(const QString &headline, const QString &details)
{
    // The data layer's texts may end in a line break: not in the log's line.
    ErrorLog::logFailure(headline, std::runtime_error(details.trimmed().toStdString()));
    showError(headline, details);
}

} // namespace Ferolin
