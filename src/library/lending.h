#pragma once

#include "recorddialog.h"

#include <QDate>
#include <QString>

class QDateEdit;
class QLabel;

namespace Ferolin {

class DataGrid;
class Windows;

// What lending and returning tell the user.
namespace LendingMessages {
inline const QString returned = QStringLiteral("Książka jest ponownie na stanie.");
inline const QString notLent = QStringLiteral("Ta książka nie jest wypożyczona.");
inline const QString noBook = QStringLiteral("Wybierz w katalogu książkę, którą chcesz wypożyczyć.");
inline const QString noBookToReturn = QStringLiteral("Wybierz w katalogu książkę, którą chcesz przyjąć.");
inline const QString noPupil = QStringLiteral("Wybierz ucznia, któremu chcesz wypożyczyć książkę.");
inline const QString pupilWithoutName =
    QStringLiteral("Wybrany uczeń nie ma wpisanego nazwiska. Uzupełnij je na stronie „Uczniowie”.");
// A return of a book deleted from the catalogue since it was lent: the loan
// ends, but nothing comes back to the shelf.
inline const QString returnedBookGone =
    QStringLiteral("Zwrot został zapisany, ale tej książki nie ma już w katalogu, więc nie wróciła na stan. "
                   "Jeśli ma wrócić na półkę, dodaj ją ponownie.");
// Another desk lent the book while it was being lent here.
QString alreadyLent(const QString &borrowers);
// A withdrawn book stays in the catalogue but is lent no more.
inline const QString withdrawn =
    QStringLiteral("Ta książka została wycofana z księgozbioru: nie można jej wypożyczyć.");
inline const QString deletedMeanwhile =
    QStringLiteral("Tej książki nie ma już w katalogu: ktoś usunął ją w międzyczasie.");
inline const QString returnedMeanwhile =
    QStringLiteral("Ktoś inny przyjął w międzyczasie zwrot tej książki: jest już na stanie. Wypożycz ją ponownie.");
// The question before lending a book that is out.
QString lendAgain(const QString &borrower, const QString &pupil);
// Why a book that is out cannot be deleted, naming who has it.
QString deleteRefusedBookOut(const QString &borrowers);
// Why any other book but one entered by mistake today cannot be deleted.
inline const QString deleteRefusedNotAMistake =
    QStringLiteral("Usunąć można tylko książkę wpisaną omyłkowo: dodaną dzisiaj i jeszcze niewypożyczaną. "
                   "Książkę, która ubyła z księgozbioru, wycofaj przyciskiem „Wycofaj książkę”: jej numer "
                   "inwentarzowy pozostanie zajęty, a ubytek trafi do rejestru ubytków.");
} // namespace LendingMessages

// Lends the current book of `qksiazki` to the current pupil of `quczniowie`
// until due: marks it lent, writes the pupil's name into it and opens its
// loan from today, in one transaction. Refuses, writing nothing, when there
// is no book or no pupil with a name; a book already out is lent again only
// if the user agrees (its loan is then closed today). Returns whether the
// book was lent.
bool lendCurrentBook(Windows &windows, const QDate &due);

// Takes the current book back: not lent any more, no borrower. A book that is
// not lent is only reported.
void returnCurrentBook(Windows &windows);

// Deletes the current book of `qksiazki` after the deletion question, only
// when it was entered by mistake (today, never lent: see
// Withdrawals::enteredByMistake); any other is refused, saying so. A book
// that is out is refused, naming who has it: its loan would be left without a
// book. The loans it had keep its title, number and author, written in the
// same transaction as the deletion.
void deleteCurrentBook(Windows &windows);

// Takes back the book of a loan chosen in the loans list, which need not be
// the catalogue's current book: not lent, no borrower, its loan closed today.
// The catalogue keeps its current book. A book deleted from the catalogue
// since only has its loan closed, and the message says it is not back.
void returnLoanedBook(Windows &windows, qint64 bookId);

// The lending window `Form18`: the pupils of the current class; "OK" lends
// the current book to the pupil selected there. It is shown beside the main
// window and kept above it, so the book and the class may be changed in the
// main window while it stays in sight; "OK" takes those current when it is
// pressed.
class LendDialog : public RecordDialog
{
    Q_OBJECT

public:
    explicit LendDialog(Windows &windows);

    // Shows the window, or brings it to the front when it is open already.
    void showOrRaise();

    DataGrid *pupilGrid() const { return m_pupilGrid; }
    // "Termin zwrotu": today and the loan period when the window opens.
    QDateEdit *dueDateEdit() const { return m_dueDateEdit; }
    QDate dueDate() const;
    // The book that "OK" lends: the catalogue's current one, followed as it
    // changes.
    QLabel *bookLabel() const { return m_bookLabel; }

Q_SIGNALS:
    // A book has been lent from this window.
    void lent();

protected:
    void confirm() override;

private:
    void showBook();

    Windows &m_windows;
    QLabel *m_bookLabel;
    DataGrid *m_pupilGrid;
    QDateEdit *m_dueDateEdit;
};

} // namespace Ferolin
