#pragma once

#include "loans.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QStringList>

namespace Ferolin {

// How every list of loans shows a day that may be unknown (a loan from before
// the register), and the text of an overdue loan.
QString loanDayText(const QDate &day);
inline const QColor overdueLoanText(150, 0, 0);
// A loan due from today to this many days on: it is time to remind.
inline constexpr int dueSoonDays = 3;
inline const QColor dueSoonBackground(255, 238, 186);
inline const QColor overdueBackground(250, 218, 218);
bool isDueSoon(const Loans::Loan &loan, const QDate &today);

// A list of loans for a table view: the rows as the register reads them, each
// cell's text and colours worked out when the view asks for them, so that the
// list costs little more than its rows.
class LoanTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // What a column shows of a loan.
    enum class Field { InventoryNumber, Title, Pupil, ClassNow, ClassAtLending, Lent, Due, DaysOverdue, Returned };
    // How an overdue loan stands out: its text red (the histories), or its
    // whole row shaded as well and marked true under Qt::UserRole (the list
    // of books that are out), where a loan due soon has a shade of its own.
    enum class Marking { Text, Row };

    struct Column
    {
        Field field;
        QString header;
        QString toolTip = {}; // of the header
    };

    LoanTableModel(const QList<Column> &columns, Marking marking, QObject *parent = nullptr);

    // The loans to show, top to bottom, overdue as counted on today; sorted
    // as last asked (sort), if asked.
    void setLoans(const QList<Loans::Loan> &loans, const QDate &today);
    void setLoans(Loans::SortableLoans loans, const QDate &today);
    const QList<Loans::Loan> &loans() const { return m_loans.loans(); }

    // Sorts the rows held by the column's field ("Dni po terminie" as the
    // due date the other way), the selection and current row following
    // their loans; kept for the loans set later.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(const Loans::Loan &loan, Field field) const;

    void sortHeld();

    QList<Column> m_columns;
    Marking m_marking;
    Loans::SortableLoans m_loans;
    QDate m_today;
    int m_sortColumn = -1; // none: as set
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace Ferolin
