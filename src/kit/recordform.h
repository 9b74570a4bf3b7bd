#pragma once

#include <QGridLayout>
#include <QString>

namespace Ferolin {

class DataDateEdit;
class DataLineEdit;
class DataSource;

// The body of a record dialog laid out as a grid of captioned edits, each
// caption directly above its edit, in rows of up to three cells. Tab order
// follows the order the edits are added.
class RecordForm
{
public:
    RecordForm(QWidget *body, int columns);

    // An edit bound to column, named after it, at (row, column) spanning
    // span cells.
    DataLineEdit *add(const QString &caption, DataSource *source, const QString &column, int row, int cell,
                      int span = 1);
    // A date picker bound to column, named after it, whose tooltip tells how
    // to clear the date.
    DataDateEdit *addDate(const QString &caption, DataSource *source, const QString &column, int row, int cell,
                          int span = 1);
    // Any control, made by the caller on the body, under its caption.
    QWidget *addControl(const QString &caption, QWidget *control, int row, int cell, int span = 1);
    QGridLayout *layout() const { return m_layout; }

private:
    QWidget *m_body;
    QGridLayout *m_layout;
    QWidget *m_lastEdit = nullptr;
};

} // namespace Ferolin
