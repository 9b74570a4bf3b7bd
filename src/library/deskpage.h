#pragma once

#include "lendingdesk.h"
#include "loans.h"

#include <QKeySequence>
#include <QWidget>

#include <memory>
#include <optional>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShortcut;

namespace Ferolin {

class DataGrid;
class DataSet;
class DataSource;
class HeldRows;
class Transaction;
class Windows;

// The page "Wypożyczalnia": the librarian's desk. "Uczeń" finds pupils of
// every class as the name is typed (leavers left out); "Numer inwentarzowy"
// takes a typed or scanned number and Enter: a book on the shelf is lent to
// the pupil chosen until "Termin zwrotu", a book out with this pupil comes
// back, a book out with someone else is asked about, and so is a loan to a
// pupil with books past their due date or as many books as the school's
// limit (once for the pupil at the desk). Each action, and each
// number refused, is listed newest first; "Cofnij" undoes the last action.
// The keyboard alone works it: after each number the number field has the
// focus again.
//
// The questions stand in the page, not in a window: a scanner's next number
// and its Enter go on into the number field, never answer them. Numbers
// scanned while one is open wait, listed under it, and are taken in turn
// once it is answered (Alt and the buttons' letters, or a click).
class DeskPage : public QWidget
{
    Q_OBJECT

public:
    explicit DeskPage(Windows &windows, QWidget *parent = nullptr);

    QLineEdit *pupilEdit() const { return m_pupilEdit; }
    QLineEdit *numberEdit() const { return m_numberEdit; }
    QDateEdit *dueDateEdit() const { return m_dueDateEdit; }
    DataGrid *pupilGrid() const { return m_pupilGrid; }
    QListWidget *actionList() const { return m_actionList; }
    QPushButton *undoButton() const { return m_undoButton; }
    // The question in the page: shown while open.
    QFrame *questionPanel() const { return m_questionPanel; }
    QLabel *questionLabel() const { return m_questionLabel; }
    // "Przyjmij zwrot" or "Tak, wypożycz"; "Nie, zostaw" or "Nie wypożyczaj".
    QPushButton *yesButton() const { return m_yesButton; }
    QPushButton *noButton() const { return m_noButton; }
    // The numbers scanned while the question is open, as typed.
    QStringList waitingNumbers() const;

    // Reads the pupils again and starts the due date from today.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildQuestionPanel();
    void findPupils(const QString &typed);
    // The pupils of today whose name holds what is typed.
    QList<int> pupilRows(const HeldRows &rows) const;
    void pupilChosen();
    // booksOut: the pupil's books out when just read; none: read them.
    void showChosenPupil(std::optional<Loans::BooksOut> booksOut = std::nullopt);
    std::optional<Desk::Pupil> chosenPupil() const;
    // A leaver whose name the typed text matches, as "Nowak Jan (absolwent 2025/2026)".
    QString leaverTyped() const;

    void numberEntered();
    // pupil: the pupil at the desk when the number was scanned.
    void handleNumber(const QString &typed, const std::optional<Desk::Pupil> &pupil);
    void askTakeBack(const Desk::Book &book, const QString &borrowers, const QString &pupil);
    // Why a loan to pupil wants the librarian's word first; empty: it does not.
    QString lendingDoubt(const Desk::Pupil &pupil, const Loans::BooksOut &out) const;
    void askLend(const Desk::Book &book, const Desk::Pupil &pupil, const QString &doubt);
    struct Answer
    {
        QString text;
        QKeySequence key;
    };
    void ask(const QString &question, const Answer &yes, const Answer &no);
    void answer(bool yes);
    // The numbers that waited for the answer, in turn, until one asks again.
    void takeWaiting();
    void showWaiting();
    // Both end the scan's transaction when they write.
    void lendTo(const Desk::Book &book, const Desk::Pupil &pupil, Transaction &scan);
    void takeBack(const Desk::Book &book, Transaction &scan);
    void undoLast();

    // The chosen pupil's books out; none without a pupil chosen.
    std::optional<Loans::BooksOut> chosenPupilBooksOut();
    // Reads what the list shows in the scan's transaction, commits it and lists done.
    void commitAndList(Transaction &scan, std::unique_ptr<Desk::Action> action);
    // A line for what was refused, with the warning sound; nothing was written.
    void refuse(const QString &line);
    void addLine(const QString &line, bool refused);
    // The catalogue shows the book as the desk has just written it.
    void showBook(qint64 bookId, bool lent, const QString &borrower);

    Windows &m_windows;
    DataSet *m_pupils;
    DataSource *m_pupilSource;
    QLineEdit *m_pupilEdit; // "Uczeń"
    DataGrid *m_pupilGrid;
    QLabel *m_pupilLabel;
    QLineEdit *m_numberEdit; // "Numer inwentarzowy"
    QDateEdit *m_dueDateEdit; // "Termin zwrotu"
    QListWidget *m_actionList;
    QPushButton *m_undoButton; // "Cofnij"
    QFrame *m_questionPanel;
    QLabel *m_questionLabel;
    QLabel *m_waitingLabel;
    QPushButton *m_yesButton;
    QPushButton *m_noButton;
    QShortcut *m_yesKey;
    QShortcut *m_noKey;

    QString m_foldedPupil;
    std::unique_ptr<Desk::Action> m_last; // what "Cofnij" undoes
    struct Question
    {
        enum class Kind { TakeBack, Lend };
        Kind kind = Kind::TakeBack;
        Desk::Book book;
        QString borrowers; // take back: who has it
        Desk::Pupil pupil; // lend: to whom
    };
    std::optional<Question> m_question; // open while shown
    struct Waiting
    {
        QString typed;
        std::optional<Desk::Pupil> pupil;
    };
    QList<Waiting> m_waiting;
    int m_loanLimit = 0; // the school's, read with the due date; 0: none
    // The pupil the librarian let have more books (overdue or past the
    // limit): not asked again while at the desk.
    qint64 m_lendingAllowed = 0;
    // The book the last number lent: the same number again at once is taken
    // for a second scan, not a return.
    qint64 m_justLent = 0;
};

} // namespace Ferolin
