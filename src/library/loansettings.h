#pragma once

#include <QString>
#include <QWidget>

class QSpinBox;

namespace Ferolin {

class Connection;
class Windows;

// How long a book is lent for: the school's setting, the same on every
// computer; 14 days until the user sets another. Throws DbError when the
// database cannot be read.
int loanPeriodDays(Connection &db);
// Throws DbError when the period cannot be stored.
void setLoanPeriodDays(Connection &db, int days);

// "Wypożyczenia" among the library's options: the loan period the lending
// window's due date starts from. Stored as soon as it is changed; shown
// anew when another computer changes it.
class LoanOptionsPage : public QWidget
{
    Q_OBJECT

public:
    explicit LoanOptionsPage(Windows &windows, QWidget *parent = nullptr);

    QSpinBox *periodBox() const { return m_periodBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPeriod();

    Windows &m_windows;
    QSpinBox *m_periodBox; // "Okres wypożyczenia"
};

} // namespace Ferolin
