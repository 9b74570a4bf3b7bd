/*
 * Shows a ClassTimetable's text grid in a table view and edits its cells through drop-down lists
 * of subjects. The model hides the grid's row 0 and column 0 and uses them as headers, so each
 * model index is one less than its grid cell. Edits go to ClassTimetable::setCell, and a change is
 * announced with dataChanged and cellCommitted. The delegate keeps a pointer to its open combo
 * box, which the view uses to commit or drop an edit from outside.
 */
#include "timetablegrid.h"

#include "classtimetable.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QAbstractItemView>
#include <QLineEdit>

namespace Ferolin {

namespace {
// The day columns of the grid: the drop-down lists are theirs alone.
constexpr int firstDayColumn = 1;
constexpr int lastDayColumn = 7;
} // namespace

TimetableModel::TimetableModel(ClassTimetable &timetable, QObject *parent)
    : QAbstractTableModel(parent)
    , m_timetable(timetable)
{
}

void TimetableModel::reload()
{
    // An empty reset makes attached views query everything again after the timetable's grid has
    // changed.
    beginResetModel();
    endResetModel();
}

int TimetableModel::rowCount(const QModelIndex &parent) const
{
    // Grid row 0 holds the headers, so a grid of 0 or 1 rows shows no rows.
    return parent.isValid() ? 0 : std::max(m_timetable.grid().rowCount() - 1, 0);
}

int TimetableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max(m_timetable.grid().columnCount() - 1, 0);
}

QVariant TimetableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_timetable.grid().cell(index.row() + 1, index.column() + 1);
}

QVariant TimetableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole) {
        // Column headers come from grid row 0 and row headers from grid column 0; section 0 is
        // grid index 1.
        return orientation == Qt::Horizontal ? m_timetable.grid().cell(0, section + 1)
                                             : m_timetable.grid().cell(section + 1, 0);
    }
    if (role == Qt::FontRole && orientation == Qt::Horizontal) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags TimetableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const int column = index.column() + 1;
    // Cells are editable only while a class is held, and only in grid columns 1 to 7, which are
    // model columns 0 to 6.
    if (m_timetable.holdsClass() && column >= firstDayColumn && column <= lastDayColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TimetableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // When setCell returns false, the edit is still reported as accepted, but no change signals
    // are emitted.
    if (!m_timetable.setCell(index.row() + 1, index.column() + 1, value.toString()))
        return true;
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    Q_EMIT cellCommitted();
    return true;
}

SubjectDelegate::SubjectDelegate(std::function<QStringList()> subjects, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_subjects(std::move(subjects))
{
}

QWidget *SubjectDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("subjectList"));
    combo->setEditable(true);
    // What is typed goes into the cell, not into the list of subjects.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(20);
    // The subject list is fetched anew each time an editor opens.
    combo->addItems(m_subjects());
    // The list as wide as its longest subject, not as narrow as the cell.
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
    // A subject chosen from the list is in the cell, and saved, at once.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        // Signals are non-const, so the const delegate casts itself to emit them.
        auto *self = const_cast<SubjectDelegate *>(this);
        Q_EMIT self->commitData(combo);
        Q_EMIT self->closeEditor(combo, QAbstractItemDelegate::NoHint);
    });
    // Remembered so that TimetableView can commit or close this editor; destroyEditor clears it.
    m_openEditor = combo;
    return combo;
}

void SubjectDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = static_cast<QComboBox *>(editor);
    // On the subject the cell holds, if it is one: the combo box reports a
    // text that differs from its current item as chosen when the drop-down
    // opens, which would close the editor at once.
    const QString text = index.data(Qt::EditRole).toString();
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(text);
}

void SubjectDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Because the combo is editable, currentText is either the typed text or the chosen subject.
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}

void SubjectDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_openEditor)
        m_openEditor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
    // Emitted for every destroyed editor, whether its edit was committed or dropped.
    Q_EMIT const_cast<SubjectDelegate *>(this)->editorClosed();
}

TimetableView::TimetableView(QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("AdvStringGrid1"));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TimetableView::finishEditing()
{
    auto *delegate = qobject_cast<SubjectDelegate *>(itemDelegate());
    if (!delegate || !delegate->openEditor())
        return;
    QComboBox *editor = delegate->openEditor();
    // Commits the open editor's text before closing it, so pending typing is kept.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TimetableView::dropEditing()
{
    auto *delegate = qobject_cast<SubjectDelegate *>(itemDelegate());
    if (delegate && delegate->openEditor())
        closeEditor(delegate->openEditor(), QAbstractItemDelegate::RevertModelCache);
}

void TimetableView::keyPressEvent(QKeyEvent *event)
{
    // These shortcuts act only on an editable cell while no editor is open; otherwise the keys go
    // to QTableView.
    if (state() != EditingState && currentIndex().isValid() && (currentIndex().flags() & Qt::ItemIsEditable)) {
        if (event->key() == Qt::Key_Delete) {
            // Delete empties the cell through setData, the same path as an edit.
            model()->setData(currentIndex(), QString());
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            model()->setData(currentIndex(), QApplication::clipboard()->text());
            return;
        }
        // Return or Enter opens the editor on the current cell.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            edit(currentIndex());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace Ferolin
