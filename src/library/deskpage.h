#pragma once

#include "lendingdesk.h"

#include <QWidget>

#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Ferolin {

class DataGrid;
class DataSet;
class DataSource;
class HeldRows;
class Windows;

// The page "Wypożyczalnia": the librarian's desk. "Uczeń" finds pupils of
// every class as the name is typed (leavers left out); "Numer inwentarzowy"
// takes a typed or scanned number and Enter: a book on the shelf is lent to
// the pupil chosen until "Termin zwrotu", a book out with this pupil comes
// back, a book out with someone else is asked about. Each action, and each
// number refused, is listed newest first; "Cofnij" undoes the last action.
// The keyboard alone works it: after each number the number field has the
// focus again.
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

    // Reads the pupils again and starts the due date from today.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findPupils(const QString &typed);
    // The pupils of today whose name holds what is typed.
    QList<int> pupilRows(const HeldRows &rows) const;
    void pupilChosen();
    void showChosenPupil();
    std::optional<Desk::Pupil> chosenPupil() const;
    // A leaver whose name the typed text matches, as "Nowak Jan (absolwent 2025/2026)".
    QString leaverTyped() const;

    void numberEntered();
    void handleNumber(const QString &typed);
    void lendTo(const Desk::Book &book, const Desk::Pupil &pupil);
    void takeBack(const Desk::Book &book);
    void undoLast();

    void listDone(const Desk::Done &done);
    // A line for what was refused, with the warning sound; nothing was written.
    void refuse(const QString &line);
    void addLine(const QString &line, bool refused);
    // The catalogue shows the book as it is now.
    void rereadBook(qint64 bookId);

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

    QString m_foldedPupil;
    std::optional<Desk::Done> m_last; // what "Cofnij" undoes
    // The book the last number lent: the same number again at once is taken
    // for a second scan, not a return.
    qint64 m_justLent = 0;
};

} // namespace Ferolin
