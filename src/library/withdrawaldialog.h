#pragma once

#include "withdrawals.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ferolin {

class Connection;
class Windows;

// "Wycofanie książki": the reason, the day and the document of a withdrawal
// from the stock; for a book a reader lost, the reader (the borrower, for a
// book that is out) and how he settled. "Wycofaj" accepts it; the caller
// writes it.
class WithdrawalDialog : public QDialog
{
    Q_OBJECT

public:
    // For the book described, with borrowerId the reader who has it out
    // (null when it is on the shelf).
    WithdrawalDialog(Connection &db, const QString &book, const QVariant &borrowerId, const QString &borrower,
                     const QDate &today, QWidget *parent = nullptr);

    // What was chosen; bookId is left to the caller.
    Withdrawals::Withdrawal withdrawal() const;

    QComboBox *reasonList() const { return m_reason; }
    QDateEdit *dateEdit() const { return m_date; }
    QLineEdit *documentEdit() const { return m_document; }
    QComboBox *pupilList() const { return m_pupil; }
    QComboBox *settlementList() const { return m_settlement; }
    QPushButton *withdrawButton() const { return m_withdraw; }

private:
    void followReason();
    void tryAccept();

    QComboBox *m_reason;
    QDateEdit *m_date;
    QLineEdit *m_document;
    QComboBox *m_pupil;
    QComboBox *m_settlement;
    QPushButton *m_withdraw;
    QLabel *m_problem;
    bool m_bookOut;
};

// "Wycofaj książkę" on the catalogue's current book: asks for the
// withdrawal, and for a book that is out whether its loan is to end (a
// reader's loss ends it as lost, without asking); writes it in one
// transaction. Returns whether the book was withdrawn.
bool withdrawCurrentBook(Windows &windows, QWidget *parent);

} // namespace Ferolin
