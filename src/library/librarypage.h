#pragma once

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStringListModel;

namespace Ferolin {

class CatalogueSearch;
class DataGrid;
class Windows;

// The catalogue page of the tab "Biblioteka        ": the search lists, the title search, the
// book list printout and the lent-only filter above the book grid; adding,
// editing, deleting, lending and returning books below it. Everything acts on
// the one book dataset `qksiazki` and its current book.
class LibraryPage : public QWidget
{
    Q_OBJECT

public:
    LibraryPage(Windows &windows, QWidget *parent = nullptr);

    // Fills the title, author and publisher lists; run once at start-up
    // (the titles once the catalogue is read). No item is selected
    // afterwards, and no search runs.
    void fillSearchLists();

    CatalogueSearch *search() const { return m_search; }

private:
    QWidget *makeTopBar();
    // The button's handler, guarded under headline, once the books are in.
    void connectNeedingBooks(QPushButton *button, void (LibraryPage::*handler)(), const QString &headline);

    void newBook();
    void editBook();
    void deleteBook();
    void lendBook();
    void returnBook();
    // "Wycofaj książkę": the current book leaves the stock (see withdrawCurrentBook).
    void withdrawBook();
    void showLentOnly(bool lentOnly);
    void searchByLists();
    void searchByTitle(const QString &text);
    // The book list printout of the books the grid shows.
    void printBookList();
    // "Historia wypożyczeń": who had the current book, newest first.
    void showBookHistory();

    // The list's chosen caption; none for no item or the empty first one.
    static std::optional<QString> chosenCondition(const QComboBox *list);

    Windows &m_windows;
    CatalogueSearch *m_search;
    QComboBox *m_titleList; // "Tytuł"
    QComboBox *m_authorList; // "Autor"
    QComboBox *m_publisherList; // "Wydawnictwo"
    QLineEdit *m_titleSearchEdit; // "Szukaj tytuł"
    QPushButton *m_printButton; // "Drukuj listę"
    QPushButton *m_historyButton; // "Historia wypożyczeń"
    QCheckBox *m_lentOnlyBox; // "Pokaż tylko  wypożyczone"
    QCheckBox *m_withdrawnBox; // "Pokaż wycofane"
    DataGrid *m_bookGrid;
    QPushButton *m_newBookButton;
    QPushButton *m_editBookButton;
    QPushButton *m_deleteBookButton;
    QPushButton *m_lendButton;
    QPushButton *m_returnButton;
    QPushButton *m_withdrawButton; // "Wycofaj książkę"
};

} // namespace Ferolin
