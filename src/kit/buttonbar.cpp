#include "buttonbar.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace Ferolin {

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter presses a focused button, as Space does, on a page as in a
    // dialog (where Qt does it by itself).
    button->setAutoDefault(true);
    return button;
}

QWidget *makeButtonBar(std::initializer_list<QPushButton *> buttons, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setProperty("role", QStringLiteral("buttonBar"));
    auto *layout = new QHBoxLayout(bar);
    for (QPushButton *button : buttons)
        layout->addWidget(button);
    layout->addStretch();
    return bar;
}

} // namespace Ferolin
