#pragma once

#include <QList>
#include <QString>
#include <QLabel>
#include <QWidget>

class QGridLayout;

namespace Ferolin {

class DataSet;

// A value of the summary. Whatever it holds, it never asks for more width
// than its cell has: a word longer than the cell is broken anywhere, a value
// longer than the lines it may take is cut short with an ellipsis, and the
// whole value is then in its tooltip. So no record can widen the window.
class SummaryValue : public QLabel
{
    Q_OBJECT

public:
    enum class Fit {
        Wrap,  // up to maxWrappedLines lines
        Elide, // one line, for a cell of fixed width
    };
    static constexpr int maxWrappedLines = 3;

    explicit SummaryValue(Fit fit, QWidget *parent = nullptr);

    // Shows value (QLabel::setText is not virtual: use this).
    void setValue(const QString &value);
    // Whether the whole value is shown, without an ellipsis.
    bool isWhole() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Lines
    {
        QStringList lines;
        bool whole = true;
    };
    Lines linesFor(int textWidth) const;
    int maxLines() const;
    int extraWidth() const;
    int extraHeight() const;
    void updateToolTip();

    Fit m_fit;
};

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
    QWidget *makeCell(const Cell &cell, SummaryValue::Fit fit);

    struct Shown
    {
        QString column;
        SummaryValue *label;
    };
    QList<Shown> m_shown;
    QGridLayout *m_layout;
    int m_rows = 0;
};

} // namespace Ferolin
