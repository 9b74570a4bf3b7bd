/*
 * Lays out a record dialog's body as a grid whose columns stretch equally; each cell holds a
 * caption stacked over its control. add and addDate make bound edits named after their column, and
 * both go through addControl. addControl wraps the control with its label, sets the label's buddy
 * and chains the tab order from the previous control.
 */
#include "recordform.h"

#include "dataedits.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

RecordForm::RecordForm(QWidget *body, int columns)
    : m_body(body)
    , m_layout(new QGridLayout(body))
{
    m_layout->setContentsMargins(16, 14, 16, 8);
    m_layout->setHorizontalSpacing(12);
    m_layout->setVerticalSpacing(10);
    for (int column = 0; column < columns; ++column)
        m_layout->setColumnStretch(column, 1);
}

DataLineEdit *RecordForm::add(const QString &caption, DataSource *source, const QString &column, int row, int cell,
                              int span)
{
    auto *edit = new DataLineEdit(source, column, m_body);
    edit->setObjectName(column);
    addControl(caption, edit, row, cell, span);
    return edit;
}

DataDateEdit *RecordForm::addDate(const QString &caption, DataSource *source, const QString &column, int row,
                                  int cell, int span)
{
    auto *picker = new DataDateEdit(source, column, m_body);
    picker->setObjectName(column);
    picker->setToolTip(QStringLiteral("Aby usunąć datę, zaznacz ją całą (Ctrl+A) i naciśnij Delete."));
    addControl(caption, picker, row, cell, span);
    return picker;
}

QWidget *RecordForm::addControl(const QString &caption, QWidget *control, int row, int cell, int span)
{
    auto *box = new QWidget(m_body);
    auto *label = new QLabel(caption, box);
    // Reparenting into the box keeps the control in its caption's cell even when the caller made
    // it on the body.
    control->setParent(box);
    label->setBuddy(control);

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(label);
    layout->addWidget(control);
    m_layout->addWidget(box, row, cell, 1, span);

    // Each control follows the one added before it, so Tab goes in the order of calls, not by grid
    // position.
    if (m_lastEdit)
        QWidget::setTabOrder(m_lastEdit, control);
    m_lastEdit = control;
    return control;
}

} // namespace Ferolin
