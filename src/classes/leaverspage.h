#pragma once

#include "schoolyear.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace Ferolin {

class Windows;

// The page "Absolwenci", beside "Uczniowie": the pupils who left, with the
// class they left from and the school year, their notes read-only, a search
// by name; a leaver brought back to a class ("Przywróć do klasy"), and the
// leavers whose keeping period ended anonymised ("Anonimizuj"). The list is
// read each time the page is shown and after each action.
class LeaversPage : public QWidget
{
    Q_OBJECT

public:
    LeaversPage(Windows &windows, QWidget *parent = nullptr);

    // Reads the leavers again, keeping the selected one selected.
    void refresh();

    enum Column { NameColumn, ClassColumn, YearColumn, BooksColumn };

    QTableWidget *leaverTable() const { return m_table; }
    const QList<SchoolYear::Leaver> &shownLeavers() const { return m_leavers; }

    // Brings the selected leaver back into the class of that key; the class
    // is asked for when classId is null.
    void bringBack(const QVariant &classId = {});
    void anonymise();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showNotes();
    // After anonymising: said, and the main database's file written anew
    // when the user wants it (the old names are in it until then).
    void offerCompaction(const QString &said);
    const SchoolYear::Leaver *selected() const;

    Windows &m_windows;
    QLineEdit *m_searchEdit;
    QSpinBox *m_keepYearsBox; // "Dane absolwentów przechowuj przez N lat"
    QLabel *m_keepYearsUnit; // "rok", "lata" or "lat", as the number takes
    QLabel *m_summary;
    QTableWidget *m_table;
    QPlainTextEdit *m_notes; // read-only
    QPushButton *m_bringBackButton; // "Przywróć do klasy"
    QPushButton *m_anonymiseButton; // "Anonimizuj"
    QList<SchoolYear::Leaver> m_leavers;
};

} // namespace Ferolin
