#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Ferolin {

class DataSet;
class HeldRows;

// What narrows the book dataset `qksiazki`: the three search lists, the
// title search and the lent-only filter. None of them asks the database:
// each chooses among the books the dataset holds, in the order its query
// would give, and the one used last decides what the grid shows and what
// the book list prints. The choice is made again whenever the books are
// read (at start, or when another computer changed them), so a search made
// before they arrive shows its books once they do. Nothing here shows a
// window, so the benchmark measures the very searches the catalogue runs.
class CatalogueSearch : public QObject
{
    Q_OBJECT

public:
    // The title list's item for the books without a title.
    static const QString untitled;
    // The longest text a book's column holds, in characters.
    static constexpr int columnLength = 500;

    explicit CatalogueSearch(DataSet *books, QObject *parent = nullptr);
    ~CatalogueSearch() override;

    // The items of a list: an empty first item, then the column's text of
    // every row in the dataset's order (null as nullText). Reads the rows
    // without moving the dataset's current row.
    static QStringList listItems(const DataSet &dataSet, const QString &column, const QString &nullText = {});

    // The books with all the names given (a list on no item gives none),
    // ordered by author. Names match as the database compares them (letter
    // case counts, trailing blanks do not). The title untitled finds the
    // books without a title.
    void searchByLists(const std::optional<QString> &publisher, const std::optional<QString> &author,
                       const std::optional<QString> &title);

    // The books whose title contains the text, letter case and Polish
    // diacritics ignored on both sides (foldedForSearch), ordered by title.
    // Every other character is matched as typed: quotes, "%" and "_"
    // included. A text longer than a title can be finds nothing.
    void searchByTitle(const QString &text);

    // The title search for text typed key by key. The first key searches at
    // once (as soon as the event loop is free); keys typed while a search
    // runs wait for it and are then searched together, with the text as it
    // stands, so that fast typing never queues a query per key.
    void titleTyped(const QString &text);
    bool isTitleSearchPending() const { return m_titlePending; }

    // The lent books ordered by borrower, or all books by title again.
    void showLentOnly(bool lentOnly);

Q_SIGNALS:
    // A title search typed key by key has run (successfully or not).
    void titleSearched(const QString &text);
    // A title search typed key by key failed with this message.
    void failed(const QString &message);

private:
    enum class Shown { All, Title, Lists, LentOnly };

    void runTypedTitle();
    void show(Shown shown);
    // The books to show now, as store indexes of the held rows in the order
    // shown; nothing for all of them in held (title) order.
    std::optional<QList<int>> chosen(const HeldRows &rows);
    QList<int> titleRows(const HeldRows &rows);
    QList<int> listRows(const HeldRows &rows) const;
    QList<int> lentRows(const HeldRows &rows) const;

    DataSet *m_books;
    QString m_typedTitle;
    bool m_titlePending = false;

    Shown m_shown = Shown::All;
    QString m_foldedTitle;       // the title search's text, folded
    bool m_titleTooLong = false;
    std::optional<QString> m_publisher;
    std::optional<QString> m_author;
    std::optional<QString> m_title;

    // The last title search's books: a text that contains its text finds
    // some of them, so typing on narrows them instead of reading every
    // title again. Good for the held rows of one generation.
    struct TitleFound
    {
        quint64 generation = 0;
        QString folded;
        QList<int> rows;
    };
    std::optional<TitleFound> m_lastTitle;
};

} // namespace Ferolin
