#pragma once

#include <QWidget>

class QPushButton;

namespace Ferolin {

class DataGrid;
class Windows;

// A page of the library's options: the grid of one dictionary ("Wydawnictwa"
// or "Autorzy") and its add, edit and delete buttons, which act on the row
// selected in the grid through the one-field dialog `Dial`.
class DictionaryPage : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Publishers, Authors };

    DictionaryPage(Windows &windows, Kind kind, QWidget *parent = nullptr);

private:
    void addEntry();
    void editEntry();
    void deleteEntry();

    Windows &m_windows;
    Kind m_kind;
    DataGrid *m_grid;
    QPushButton *m_addButton;
    QPushButton *m_editButton;
    QPushButton *m_deleteButton;
};

} // namespace Ferolin
