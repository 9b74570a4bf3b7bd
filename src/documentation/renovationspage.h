#pragma once

#include <QWidget>

class QPushButton;

namespace Ferolin {

class DataGrid;
class Windows;

// The page "Remonty": the renovations of the premises, added and edited in
// the renovation dialog `remont`.
class RenovationsPage : public QWidget
{
    Q_OBJECT

public:
    explicit RenovationsPage(Windows &windows, QWidget *parent = nullptr);

private:
    void addRenovation();
    void editRenovation();
    void deleteRenovation();

    Windows &m_windows;
    DataGrid *m_renovationGrid; // the renovations of `tremont`
    QPushButton *m_addButton; // "Dodaj remont"
    QPushButton *m_editButton; // "Edytuj "
    QPushButton *m_deleteButton; // "Usuń remont"
};

} // namespace Ferolin
