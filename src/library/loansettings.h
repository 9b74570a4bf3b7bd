#pragma once

#include <QString>
#include <QWidget>

class QSpinBox;

namespace Ferolin {

class Windows;

// How long a book is lent for, kept in the installation's
// "ustawienia-biblioteki.ini"; 14 days until the user sets another.
int loanPeriodDays(const QString &programFolder);
// Throws std::runtime_error when the period cannot be stored.
void setLoanPeriodDays(const QString &programFolder, int days);

// "Wypożyczenia" among the library's options: the loan period the lending
// window's due date starts from. Stored as soon as it is changed.
class LoanOptionsPage : public QWidget
{
    Q_OBJECT

public:
    explicit LoanOptionsPage(Windows &windows, QWidget *parent = nullptr);

    QSpinBox *periodBox() const { return m_periodBox; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Windows &m_windows;
    QSpinBox *m_periodBox; // "Okres wypożyczenia"
};

} // namespace Ferolin
