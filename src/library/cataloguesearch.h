#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace Ferolin {

class DataSet;

// What narrows the book dataset `qksiazki`: the three search lists, the
// title search and the lent-only filter. Each replaces the dataset's whole
// statement and reopens it, so the one used last decides what the grid shows
// and what the book list prints. Nothing here shows a window, so the
// benchmark measures the very searches the catalogue runs.
class CatalogueSearch : public QObject
{
    Q_OBJECT

public:
    // The title list's item for the books without a title.
    static const QString untitled;
    // The longest text a book's column holds, in characters.
    static constexpr int columnLength = 500;

    explicit CatalogueSearch(DataSet *books, QObject *parent = nullptr);

    // The items of a list: an empty first item, then the column's text of
    // every row in the dataset's order (null as nullText). Reads the rows
    // without moving the dataset's current row.
    static QStringList listItems(const DataSet &dataSet, const QString &column, const QString &nullText = {});

    // The books with all the names given (a list on no item gives none),
    // ordered by author. The title untitled finds the books without a title.
    void searchByLists(const std::optional<QString> &publisher, const std::optional<QString> &author,
                       const std::optional<QString> &title);

    // The books whose title contains the text, letter case ignored, ordered
    // by title. Every character is matched as typed: quotes, "%" and "_"
    // included.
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
    void runTypedTitle();

    DataSet *m_books;
    QString m_typedTitle;
    bool m_titlePending = false;
};

} // namespace Ferolin
