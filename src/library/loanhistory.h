#pragma once

#include "loans.h"

#include <QDialog>

class QTableView;

namespace Ferolin {

class Windows;

// A list of loans, newest first, in a window of its own: of one book (who
// had it) or of one pupil (which books).
class LoanHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Of { Book, Pupil };

    LoanHistoryDialog(Of of, const QString &caption, const QList<Loans::Loan> &loans, QWidget *parent = nullptr);

    QTableView *table() const { return m_table; }

private:
    QTableView *m_table;
};

// The history of a book, and of a pupil, shown modally over parent.
void showBookLoanHistory(Windows &windows, qint64 bookId, const QString &title, QWidget *parent);
void showPupilLoanHistory(Windows &windows, const QVariant &pupilId, const QString &name, QWidget *parent);

} // namespace Ferolin
