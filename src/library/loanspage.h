#pragma once

#include "loans.h"

#include <QList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace Ferolin {

class BackgroundWork;
class LoanTableModel;
class Windows;

// The page "Wypożyczenia": the books that are out, by due date, with the
// overdue ones marked and those due soon shaded; narrowed to the overdue ones or to a class; the
// selected loan's book taken back or its due date moved; the overdue list
// printed, one page per class for the form tutors if chosen, or a reminder
// letter for each pupil chosen. The list is
// read anew each time the page is shown and after each action, on a worker
// with a connection of its own: the page answers meanwhile, says "Wczytuję…"
// when the read takes a while, and fills when the rows are in. A click on a
// header sorts the rows held; the sort stays for the next read.
class LoansPage : public QWidget
{
    Q_OBJECT

public:
    LoansPage(Windows &windows, QWidget *parent = nullptr);
    ~LoansPage() override;

    // Reads the open loans again, keeping the selected one selected; the
    // list fills when they are in (isReading false again).
    void refresh();
    bool isReading() const;

    // Every class's open loans, or only those overdue ("Tylko przeterminowane").
    void showAllClasses(bool overdueOnly);

    // The loans the list shows, top to bottom.
    const QList<Loans::Loan> &shownLoans() const;
    QTableView *loanView() const { return m_loanView; }

    // The columns of the list.
    enum Column { InventoryColumn, TitleColumn, PupilColumn, ClassColumn, LentColumn, DueColumn, OverdueColumn };

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeTopBar();
    void fillClassList(const QStringList &classes);
    void fillList(Loans::SortableLoans loans, const QStringList &classes, std::optional<qint64> selected);
    void fitClassColumn(const QStringList &classes);
    std::optional<Loans::Loan> selectedLoan() const;
    void selectLoan(qint64 id);

    void returnSelected();
    void extendSelected();
    void printOverdue();
    // "Upomnienia": the letters to the pupils chosen among those with books overdue.
    void printReminders();
    void showBookHistory();

    Windows &m_windows;
    QCheckBox *m_overdueOnlyBox; // "Tylko przeterminowane"
    QComboBox *m_classList; // "Klasa"
    QCheckBox *m_pagePerClassBox; // "Każda klasa na osobnej stronie"
    QPushButton *m_printButton; // "Drukuj przeterminowane"
    QPushButton *m_remindersButton; // "Upomnienia"
    QLabel *m_summary;
    QLabel *m_readingText; // "Wczytuję…", while a read takes a while
    QTimer *m_readingDelay;
    BackgroundWork *m_read;
    QTableView *m_loanView;
    LoanTableModel *m_model;
    QPushButton *m_returnButton; // "Zwrot"
    QPushButton *m_extendButton; // "Przedłuż"
    QPushButton *m_historyButton; // "Historia książki"
};

// The question for a new due date, from the loan's due date (or today, if
// that is later) and the loan period; nullopt when the user cancels.
std::optional<QDate> askDueDate(const Loans::Loan &loan, int periodDays, QWidget *parent);

} // namespace Ferolin
