#pragma once

#include "errorbox.h"

#include <QApplication>
#include <QMessageBox>

namespace Ferolin {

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

} // namespace Ferolin
