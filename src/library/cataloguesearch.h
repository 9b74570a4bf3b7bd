#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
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

    // The title search for text typed key by key, read in slices of a few
    // milliseconds with the window answering between them. The grid and
    // the current book change once, when every title has been read: a text
    // typed meanwhile drops the unfinished search and starts its own, and
    // any other search given meanwhile drops it too. Until the books are
    // held the text is kept, as searchByTitle keeps it.
    void titleTyped(const QString &text);
    bool isTitleSearchPending() const { return m_titlePending; }
    // Runs action once no typed title search is pending: now, or as soon as
    // the rows it finds are shown (or it was dropped for another search).
    // Waiting actions run in the order given; one given with the key of an
    // action still waiting replaces it. Dropped when their context goes.
    void whenSettled(QObject *context, std::function<void()> action, const QString &key = {});

    // For tests: each slice reads this many titles (0: as many as a few
    // milliseconds allow).
    static void setTitlesPerSlice(int titles);

    // The lent books ordered by borrower, or all books by title again.
    void showLentOnly(bool lentOnly);

    // Whether the books withdrawn from the stock are shown too. They are
    // not by default: every view above leaves them out.
    void showWithdrawn(bool shown);
    bool withdrawnShown() const { return m_withdrawnShown; }

Q_SIGNALS:
    // A title search typed key by key has run (successfully or not).
    void titleSearched(const QString &text);
    // A title search typed key by key failed with this message.
    void failed(const QString &message);

private:
    enum class Shown { All, Title, Lists, LentOnly };

    // The text of the title search, folded, and whether it is longer than
    // any title.
    struct TitleText
    {
        QString folded;
        bool tooLong = false;
    };
    static TitleText titleText(const QString &text);

    void runTitleSlice();
    void queueTitleSlice();
    void dropTypedTitle();
    void runSettled();
    void show(Shown shown);
    // The books to show now, as store indexes of the held rows in the order
    // shown; nothing for all of them in held (title) order.
    std::optional<QList<int>> chosen(const HeldRows &rows);
    QList<int> titleRows(const HeldRows &rows);
    QList<int> listRows(const HeldRows &rows) const;
    QList<int> lentRows(const HeldRows &rows) const;
    // The rows without the withdrawn books, in their order; all of them
    // (nullopt) for all books.
    std::optional<QList<int>> inStock(const HeldRows &rows, std::optional<QList<int>> chosen);

    DataSet *m_books;
    QString m_typedTitle;
    bool m_titlePending = false;
    bool m_sliceQueued = false;

    // The typed title search under way: the held rows it reads (those the
    // last search found, when the text narrows it), how far it has got and
    // what it found so far. Good for the held rows of one generation: any
    // change of the rows starts it again.
    struct TitleScan
    {
        quint64 generation = 0;
        TitleText text;
        std::optional<QList<int>> candidates; // nothing: every held row
        int next = 0;
        QList<int> found;
    };
    std::optional<TitleScan> m_scan;

    struct Settled
    {
        QPointer<QObject> context;
        std::function<void()> action;
        QString key;
    };
    QList<Settled> m_settled;

    Shown m_shown = Shown::All;
    bool m_withdrawnShown = false;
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

    // Every book in stock, as inStock gives it for all books: one pass
    // over every held row (hundreds of thousands), made once for the held
    // rows of one generation, so that clearing a search does not make it
    // again.
    struct AllInStock
    {
        quint64 generation = 0;
        std::optional<QList<int>> rows;
    };
    std::optional<AllInStock> m_allInStock;
};

} // namespace Ferolin
