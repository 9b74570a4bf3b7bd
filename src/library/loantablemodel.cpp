/*
 * Holds a list of loans for a table view and works out each cell's text, alignment and colours
 * only when the view asks, from the loan and the day stored with the rows. setLoans replaces all
 * rows in a model reset and re-sorts them by the last column asked for. sort records the column
 * and order, reorders the rows held, and moves the view's persistent indexes, such as its
 * selection and current row, to the same loans by id. Both paths end in sortHeld, which maps a
 * column's field to a LoanOrder, so a sort chosen once also applies to every later setLoans.
 */
#include "loantablemodel.h"

#include "dateformat.h"

#include <QHash>

namespace Ferolin {

// A loan is due soon only if it is open, has a known due date, and that date falls from today to
// dueSoonDays on, both ends included. With today the 10th and dueSoonDays 3, a loan due on the
// 10th to the 13th counts; one due on the 9th (overdue) or the 14th does not.
bool isDueSoon(const Loans::Loan &loan, const QDate &today)
{
    return loan.isOpen() && loan.due.isValid() && loan.due >= today && loan.due <= today.addDays(dueSoonDays);
}

QString loanDayText(const QDate &day)
{
    return day.isValid() ? dateText(day) : QStringLiteral("nieznana");
}

LoanTableModel::LoanTableModel(const QList<Column> &columns, Marking marking, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
    , m_marking(marking)
{
}

void LoanTableModel::setLoans(const QList<Loans::Loan> &loans, const QDate &today)
{
    // Wraps the plain list, so both overloads share one path of reset and sort.
    setLoans(Loans::SortableLoans(loans), today);
}

void LoanTableModel::setLoans(Loans::SortableLoans loans, const QDate &today)
{
    // A full reset rather than row signals, because any row may change and the held sort is
    // applied again before views read.
    beginResetModel();
    m_loans = std::move(loans);
    m_today = today;
    sortHeld();
    endResetModel();
}

void LoanTableModel::sortHeld()
{
    // -1 (never sorted) or a column beyond the list leaves the rows in the order they were set.
    if (m_sortColumn < 0 || m_sortColumn >= m_columns.size())
        return;
    using Loans::LoanOrder;
    switch (m_columns.at(m_sortColumn).field) {
    case Field::InventoryNumber:
        m_loans.sort(LoanOrder::InventoryNumber, m_sortOrder);
        break;
    case Field::Title:
        m_loans.sort(LoanOrder::Title, m_sortOrder);
        break;
    case Field::Pupil:
        m_loans.sort(LoanOrder::Pupil, m_sortOrder);
        break;
    // Both class columns use LoanOrder::ClassSymbol and Returned uses LoanOrder::Due; none of
    // these fields has an order of its own.
    case Field::ClassNow:
    case Field::ClassAtLending:
        m_loans.sort(LoanOrder::ClassSymbol, m_sortOrder);
        break;
    case Field::Lent:
        m_loans.sort(LoanOrder::Lent, m_sortOrder);
        break;
    case Field::Due:
    case Field::Returned:
        m_loans.sort(LoanOrder::Due, m_sortOrder);
        break;
    case Field::DaysOverdue:
        // The most days overdue are the earliest due.
        m_loans.sort(LoanOrder::Due,
                     m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
        break;
    }
}

void LoanTableModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are rebased by loan id. The ids under them are noted before sortHeld, and
    // each index then moves to the row that its loan holds afterwards, keeping its column. Ids
    // must be unique among the rows, because rowOf keeps only the last row for an id.
    const QModelIndexList before = persistentIndexList();
    QList<qint64> ids;
    ids.reserve(before.size());
    for (const QModelIndex &index : before)
        ids.append(loans().at(index.row()).id);
    sortHeld();
    QHash<qint64, int> rowOf;
    for (int row = 0; row < loans().size(); ++row)
        rowOf.insert(loans().at(row).id, row);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOf.value(ids.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int LoanTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : int(loans().size());
}

int LoanTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString LoanTableModel::text(const Loans::Loan &loan, Field field) const
{
    switch (field) {
    case Field::InventoryNumber:
        return loan.inventoryNumber;
    case Field::Title:
        return loan.title;
    case Field::Pupil:
        return loan.pupil;
    case Field::ClassNow:
        return loan.classSymbol;
    case Field::ClassAtLending:
        return loan.classAtLending;
    case Field::Lent:
        return loanDayText(loan.lent);
    case Field::Due:
        return dateText(loan.due);
    // Empty rather than 0 or a negative number, so only overdue loans show a count.
    case Field::DaysOverdue: {
        const int days = loan.daysOverdue(m_today);
        return days > 0 ? QString::number(days) : QString();
    }
    case Field::Returned:
        // An open loan shows "jeszcze nie" in place of a return date.
        return loan.isOpen() ? QStringLiteral("jeszcze nie") : dateText(loan.returned);
    }
    return {};
}

QVariant LoanTableModel::data(const QModelIndex &index, int role) const
{
    // Only a valid index of this flat model is answered; any other index gets an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Loans::Loan &loan = loans().at(index.row());
    const Field field = m_columns.at(index.column()).field;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(loan, field);
    case Qt::TextAlignmentRole:
        if (field == Field::DaysOverdue)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        // Red text marks an overdue loan under either marking. Shading and the UserRole flag come
        // only with Marking::Row, where overdue wins over due soon.
        if (loan.daysOverdue(m_today) > 0)
            return overdueLoanText;
        return {};
    case Qt::BackgroundRole:
        if (m_marking != Marking::Row)
            return {};
        if (loan.daysOverdue(m_today) > 0)
            return overdueBackground;
        if (isDueSoon(loan, m_today))
            return dueSoonBackground;
        return {};
    case Qt::UserRole:
        if (m_marking == Marking::Row)
            return loan.daysOverdue(m_today) > 0;
        return {};
    default:
        return {};
    }
}

QVariant LoanTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_columns.at(section).header;
    case Qt::ToolTipRole:
        // An empty tooltip yields no value, so the header shows no blank tip.
        return m_columns.at(section).toolTip.isEmpty() ? QVariant() : QVariant(m_columns.at(section).toolTip);
    default:
        return {};
    }
}

} // namespace Ferolin
