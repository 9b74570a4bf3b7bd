#pragma once

#include "errorbox.h"

#include <QPushButton>

#include <initializer_list>

class QString;
class QWidget;

namespace Ferolin {

// A push button with its objectName, by which the tests and the style sheet
// find it.
QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent);

// A bar along the edge of a page with the buttons from the left, in the look
// of the program's button bars. The buttons move into the bar.
QWidget *makeButtonBar(std::initializer_list<QPushButton *> buttons, QWidget *parent);

// Runs a handler of receiver when the button is clicked, through the error
// guard, so that no failure reaches the event loop; a failure is shown under
// headline, which names the button's action.
template<typename Receiver>
void connectGuarded(QPushButton *button, Receiver *receiver, void (Receiver::*handler)(),
                    const QString &headline = defaultFailureHeadline)
{
    QObject::connect(button, &QPushButton::clicked, receiver, [receiver, handler, headline] {
        guard(headline, [receiver, handler] { (receiver->*handler)(); });
    });
}

} // namespace Ferolin
