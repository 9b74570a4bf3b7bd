#pragma once

#include <QByteArray>
#include <QString>
#include <qnamespace.h>

class QAbstractItemView;
class QWidget;

namespace Ferolin {

// A list as a spreadsheet file: what the view shows, read through its model,
// as a CSV file that a spreadsheet on a Polish desktop opens directly (UTF-8
// with its byte-order mark, fields split by semicolons, dates as the program
// writes them, a text a spreadsheet would take for a formula as
// TabularText::sheetField writes it). The header texts make the first row; then the rows in the
// view's order (hidden rows left out), the visible columns in their visual
// order. A column without a header text is a margin, not data (the grid's
// marker of the current row), and is left out too. Reading the model never
// moves a dataset's current record nor posts one.

// Where a model keeps a cell's whole text when its display shortens it (a
// note's line breaks, shown as spaces in a one-line cell).
inline constexpr int SheetTextRole = Qt::UserRole + 0x5E7;

QByteArray sheetBytes(const QAbstractItemView &view);

// Writes sheetBytes to path, whole or not at all. Throws TabularText::Error
// naming the file.
void saveAsSheet(const QAbstractItemView &view, const QString &path);

// Asks for a file, proposing listName and today's date, and saves the view's
// list there as saveAsSheet does; a failure is reported through
// ControlErrors. For a list that no shown view holds (the file dialog opens
// over parent).
void askAndSaveAsSheet(QWidget *parent, const QAbstractItemView &view, const QString &listName);

// Gives the view the context menu action "Zapisz jako arkusz…"
// (`saveAsSheetAction`), which asks for a file, proposing the list's name
// and today's date, and saves the list there; a failure is reported through
// ControlErrors. Called again, it only renames the list.
void offerSaveAsSheet(QAbstractItemView *view, const QString &listName);

} // namespace Ferolin
