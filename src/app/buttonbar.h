#pragma once

#include <initializer_list>

class QPushButton;
class QString;
class QWidget;

namespace Ferolin {

// A push button with its objectName, by which the tests and the style sheet
// find it.
QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent);

// A bar along the edge of a page with the buttons from the left, in the look
// of the program's button bars. The buttons move into the bar.
QWidget *makeButtonBar(std::initializer_list<QPushButton *> buttons, QWidget *parent);

} // namespace Ferolin
