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
// How many books a pupil may have out at once before the desk asks: the
// school's setting; 0, the default, for no limit.
int loanLimit(Connection &db);
void setLoanLimit(Connection &db, int books);

// "Wypożyczenia" among the library's options: the loan period the lending
// window's due date starts from, and the limit of books a pupil may have
// out. Stored as soon as they are changed; shown anew when another computer
// changes them.
class LoanOptionsPage : public QWidget
{
    Q_OBJECT

public:
    explicit LoanOptionsPage(Windows &windows, QWidget *parent = nullptr);

    QSpinBox *periodBox() const { return m_periodBox; }
    QSpinBox *limitBox() const { return m_limitBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPeriod();

    Windows &m_windows;
    QSpinBox *m_periodBox; // "Okres wypożyczenia"
    QSpinBox *m_limitBox; // "Najwięcej książek u ucznia", 0: no limit
};

} // namespace Ferolin
