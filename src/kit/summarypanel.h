#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace Ferolin {

class DataSet;

// A read-only summary of one record: caption strips, each directly above the
// label that shows its column's value, in rows of one or three cells. The
// value labels start empty and change only when the summary is refreshed.
class SummaryPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SummaryPanel(QWidget *parent = nullptr);

    // A cell spanning the whole width.
    QLabel *addWide(const QString &caption, const QString &column, const QString &labelName);
    // A row of three: the outer cells of fixed width, the middle one taking
    // the rest.
    struct Cell
    {
        QString caption;
        QString column;
        QString labelName;
    };
    QList<QLabel *> addThree(const Cell &left, const Cell &middle, const Cell &right);

    // Shows each column of the dataset's current record in its label, in the
    // order the cells were added. A null value (or no record at all) shows as
    // an empty label, never as what the label showed before.
    void refresh(const DataSet &dataSet);

private:
    QWidget *makeCell(const Cell &cell);

    struct Shown
    {
        QString column;
        QLabel *label;
    };
    QList<Shown> m_shown;
    QGridLayout *m_layout;
    int m_rows = 0;
};

} // namespace Ferolin
