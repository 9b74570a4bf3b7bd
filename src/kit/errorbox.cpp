#include "errorbox.h"

#include "dberror.h"

#include <QApplication>
#include <QMessageBox>


namespace Ferolin {

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showError(const QString &message)
{
    // Over whatever window is active, so that an error raised in a dialog
    // comes up on top of that dialog.
    QMessageBox box(QMessageBox::Critical, applicationTitle, withFullStop(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("errorBox"));
    box.exec();
}

void showMessage(const QString &message)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle, message, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

QString errorMessage(const std::exception &error)
{
    if (const auto *dbError = dynamic_cast<const DbError *>(&error))
        return dbError->message();
    return QString::fromUtf8(error.what());
}

bool guard(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        showError(errorMessage(error));
    } catch (...) {
        showError(QStringLiteral("Nieoczekiwany błąd"));
    }
    return false;
}

} // namespace Ferolin
