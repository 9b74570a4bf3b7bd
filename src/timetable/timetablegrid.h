#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QComboBox;

namespace Ferolin {

class ClassTimetable;

// The class timetable's grid as a table: row 0 of the grid is the heading
// (the horizontal header) and column 0 the fixed column (the vertical
// header); the cells are the lessons, day by day. Only the day columns are
// edited, and only while the grid holds a class.
class TimetableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TimetableModel(ClassTimetable &timetable, QObject *parent = nullptr);

    // The grid was loaded anew.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // A cell's text changed; the grid has changes to save.
    void cellCommitted();

private:
    ClassTimetable &m_timetable;
};

// A cell's editor: an editable drop-down list of the subjects, sorted, which
// also takes any typed text. Choosing a subject commits it at once.
class SubjectDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // subjects: the list to offer, asked for each time an editor opens.
    SubjectDelegate(std::function<QStringList()> subjects, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // The editor open now, if any.
    QComboBox *openEditor() const { return m_openEditor; }

Q_SIGNALS:
    // The cell's editor went, committed or not.
    void editorClosed();

private:
    std::function<QStringList()> m_subjects;
    mutable QPointer<QComboBox> m_openEditor;
};

// The timetable grid `AdvStringGrid1`. Delete empties the selected cells,
// Ctrl+V pastes text into the current one, on one line, and Enter opens the
// current cell's editor (in the editor it commits the cell).
class TimetableView : public QTableView
{
    Q_OBJECT

public:
    explicit TimetableView(QWidget *parent = nullptr);

    // Commits what the open cell editor holds and closes it.
    void finishEditing();
    // Closes the open cell editor without committing it.
    void dropEditing();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace Ferolin
