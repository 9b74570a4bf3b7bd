#pragma once

#include <QList>
#include <QStringList>

class QTextStream;

namespace Ferolin::Bench {

// A plain text table: the first column left-aligned, the others right-aligned,
// each as wide as its widest cell.
class Table
{
public:
    explicit Table(const QStringList &header);

    void addRow(const QStringList &cells);
    void print(QTextStream &out) const;

private:
    QList<QStringList> m_rows; // the header first
};

} // namespace Ferolin::Bench
