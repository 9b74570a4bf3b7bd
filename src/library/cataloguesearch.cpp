#include "cataloguesearch.h"

#include "collation.h"
#include "dataset.h"
#include "dberror.h"
#include "heldrows.h"
#include "textfold.h"
#include "withdrawals.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace Ferolin {

namespace {

const QString titleColumn = QStringLiteral("tytul");
const QString authorColumn = QStringLiteral("autor");
const QString publisherColumn = QStringLiteral("wydawnictwo");
const QString lentColumn = QStringLiteral("wypoz");
const QString borrowerColumn = QStringLiteral("wypozyczyl");

// How long one slice of a typed title search may read titles: the window
// answers between slices. A test may fix the number of titles instead.
constexpr qint64 sliceNs = 5'000'000;
constexpr int titlesBetweenClockReads = 256;
int titlesPerSlice = 0;

int characterCount(const QString &text)
{
    int count = 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        if (!it->isLowSurrogate())
            ++count;
    }
    return count;
}

// The rows (store indexes in held order) ordered by a text column as the
// database orders it; rows equal there keep their held order. Each distinct
// text is placed once: a library has far fewer authors than books.
QList<int> inCollatedOrder(const HeldRows &rows, const QList<int> &indexes, const QString &columnName)
{
    const int column = rows.columnIndex(columnName);
    if (column < 0)
        return indexes;
    QList<int> ordered; // the nulls come first
    QHash<QString, QList<int>> byText;
    for (int index : indexes) {
        const QVariant value = rows.stored(index).value(column);
        if (value.isNull())
            ordered.append(index);
        else
            byText[value.toString()].append(index);
    }
    QStringList texts = byText.keys();
    std::sort(texts.begin(), texts.end(),
              [](const QString &a, const QString &b) { return collatedCompare(a, b) < 0; });
    for (qsizetype first = 0; first < texts.size();) {
        qsizetype end = first + 1;
        while (end < texts.size() && collatedCompare(texts.at(first), texts.at(end)) == 0)
            ++end;
        const qsizetype start = ordered.size();
        for (qsizetype i = first; i < end; ++i)
            ordered.append(byText.value(texts.at(i)));
        // Texts the database holds equal ("Prus" and "Prus ") are one run.
        if (end - first > 1)
            std::sort(ordered.begin() + start, ordered.end());
        first = end;
    }
    return ordered;
}

} // namespace

const QString CatalogueSearch::untitled = QStringLiteral("Bez tytułu");

CatalogueSearch::CatalogueSearch(DataSet *books, QObject *parent)
    : QObject(parent)
    , m_books(books)
{
    // The books are held in title order, as read; every title is folded
    // once, not at every key.
    m_books->keepHeldOrder(titleColumn);
    m_books->keepFolded(titleColumn);
    show(Shown::All);
}

CatalogueSearch::~CatalogueSearch() = default;

QStringList CatalogueSearch::listItems(const DataSet &dataSet, const QString &column, const QString &nullText)
{
    const int index = dataSet.columnIndex(column);
    if (index < 0)
        throw DbError(QStringLiteral("Brak kolumny %1 w zbiorze %2").arg(column, dataSet.objectName()));
    const int rows = dataSet.recordCount();
    QStringList items;
    items.reserve(rows + 1);
    items.append(QString());
    for (int row = 0; row < rows; ++row) {
        const QVariant value = dataSet.valueAt(row, index);
        items.append(value.isNull() ? nullText : value.toString());
    }
    return items;
}

void CatalogueSearch::searchByLists(const std::optional<QString> &publisher, const std::optional<QString> &author,
                                    const std::optional<QString> &title)
{
    dropTypedTitle();
    m_publisher = publisher;
    m_author = author;
    m_title = title;
    show(Shown::Lists);
}

CatalogueSearch::TitleText CatalogueSearch::titleText(const QString &text)
{
    TitleText title;
    // No title holds more than the column does: such a text finds nothing.
    title.tooLong = characterCount(text) > columnLength;
    title.folded = foldedForSearch(text);
    // The empty text finds every title: held empty titles are "", not null.
    if (title.folded.isNull())
        title.folded = QStringLiteral("");
    return title;
}

void CatalogueSearch::searchByTitle(const QString &text)
{
    dropTypedTitle();
    const TitleText title = titleText(text);
    m_titleTooLong = title.tooLong;
    m_foldedTitle = title.folded;
    show(Shown::Title);
}

void CatalogueSearch::showLentOnly(bool lentOnly)
{
    dropTypedTitle();
    show(lentOnly ? Shown::LentOnly : Shown::All);
}

void CatalogueSearch::showWithdrawn(bool shown)
{
    m_withdrawnShown = shown;
    show(m_shown);
}

void CatalogueSearch::show(Shown shown)
{
    m_shown = shown;
    // What waits for the rows shown runs once they are, even if showing
    // them failed: the books shown before stay, and are what it sees.
    const auto settle = qScopeGuard([this] { runSettled(); });
    m_books->select([self = QPointer<CatalogueSearch>(this)](const HeldRows &rows) -> std::optional<QList<int>> {
        return self ? self->inStock(rows, self->chosen(rows)) : std::nullopt;
    });
}

std::optional<QList<int>> CatalogueSearch::chosen(const HeldRows &rows)
{
    switch (m_shown) {
    case Shown::All:
        return std::nullopt;
    case Shown::Title:
        return titleRows(rows);
    case Shown::Lists:
        return listRows(rows);
    case Shown::LentOnly:
        return lentRows(rows);
    }
    return std::nullopt;
}

std::optional<QList<int>> CatalogueSearch::inStock(const HeldRows &rows, std::optional<QList<int>> chosen)
{
    const int withdrawn = rows.columnIndex(Withdrawals::withdrawnColumn);
    if (m_withdrawnShown || withdrawn < 0)
        return chosen;
    if (!chosen && m_allInStock && m_allInStock->generation == rows.generation())
        return m_allInStock->rows;
    QList<int> kept;
    const auto consider = [&](int index) {
        if (!Withdrawals::isWithdrawn(rows.stored(index).value(withdrawn)))
            kept.append(index);
    };
    if (chosen) {
        kept.reserve(chosen->size());
        for (int index : std::as_const(*chosen))
            consider(index);
    } else {
        kept.reserve(rows.storedCount());
        for (int index = 0; index < rows.storedCount(); ++index)
            consider(index);
        // Every book in stock: all of them in held order, as before.
        m_allInStock = AllInStock{rows.generation(),
                                  kept.size() == rows.storedCount() ? std::nullopt : std::optional(kept)};
        return m_allInStock->rows;
    }
    return kept;
}

QList<int> CatalogueSearch::titleRows(const HeldRows &rows)
{
    if (m_titleTooLong)
        return {};
    // The constructor asked for every title folded as it is held.
    if (!rows.hasFolded())
        return {};
    const bool known = m_lastTitle && m_lastTitle->generation == rows.generation();
    // Found already, by the typed search that has just finished.
    if (known && m_lastTitle->folded == m_foldedTitle)
        return m_lastTitle->rows;
    const bool narrowing = known && m_foldedTitle.contains(m_lastTitle->folded);
    QList<int> found;
    const auto consider = [&](int index) {
        const QString &title = rows.folded(index);
        if (!title.isNull() && title.contains(m_foldedTitle))
            found.append(index);
    };
    if (narrowing) {
        for (int index : std::as_const(m_lastTitle->rows))
            consider(index);
    } else {
        for (int index = 0; index < rows.storedCount(); ++index)
            consider(index);
    }
    m_lastTitle = TitleFound{rows.generation(), m_foldedTitle, found};
    return found;
}

QList<int> CatalogueSearch::listRows(const HeldRows &rows) const
{
    struct Condition
    {
        int column;
        QString wanted;
        bool orNull;
        // Each distinct name is compared once, not once a book.
        mutable QHash<QString, bool> seen;

        bool operator()(const PackedRow &row) const
        {
            const QVariant value = row.value(column);
            if (value.isNull())
                return orNull;
            const QString text = value.toString();
            const auto known = seen.constFind(text);
            if (known != seen.cend())
                return *known;
            const bool equal = collatedCompare(text, wanted) == 0;
            seen.insert(text, equal);
            return equal;
        }
    };
    QList<Condition> conditions;
    const auto add = [&](const QString &column, const std::optional<QString> &wanted, bool orNull) {
        if (wanted)
            conditions.append({rows.columnIndex(column), *wanted, orNull, {}});
    };
    add(publisherColumn, m_publisher, false);
    add(authorColumn, m_author, false);
    // The item of the books without a title finds them, and any book
    // actually titled so.
    add(titleColumn, m_title, m_title == untitled);
    for (const Condition &condition : std::as_const(conditions)) {
        if (condition.column < 0)
            return {};
    }
    QList<int> found;
    for (int index = 0; index < rows.storedCount(); ++index) {
        const PackedRow &row = rows.stored(index);
        if (std::all_of(conditions.cbegin(), conditions.cend(), [&](const Condition &c) { return c(row); }))
            found.append(index);
    }
    return inCollatedOrder(rows, found, authorColumn);
}

QList<int> CatalogueSearch::lentRows(const HeldRows &rows) const
{
    const int lent = rows.columnIndex(lentColumn);
    if (lent < 0)
        return {};
    QList<int> found;
    for (int index = 0; index < rows.storedCount(); ++index) {
        if (rows.stored(index).integer(lent) == 1)
            found.append(index);
    }
    return inCollatedOrder(rows, found, borrowerColumn);
}

void CatalogueSearch::setTitlesPerSlice(int titles)
{
    titlesPerSlice = titles;
}

void CatalogueSearch::titleTyped(const QString &text)
{
    m_typedTitle = text;
    // The newer text drops the unfinished search: nothing of it is shown.
    m_scan.reset();
    m_titlePending = true;
    queueTitleSlice();
}

// Queued behind the input already waiting: keys and paints reach the window
// between two slices.
void CatalogueSearch::queueTitleSlice()
{
    if (std::exchange(m_sliceQueued, true))
        return;
    QMetaObject::invokeMethod(this, &CatalogueSearch::runTitleSlice, Qt::QueuedConnection);
}

void CatalogueSearch::dropTypedTitle()
{
    m_scan.reset();
    m_titlePending = false;
}

void CatalogueSearch::runTitleSlice()
{
    m_sliceQueued = false;
    if (!m_titlePending)
        return;
    const QString text = m_typedTitle;
    const HeldRows &rows = m_books->heldRows();
    if (!m_books->isActive() || !rows.hasFolded()) {
        // Nothing held to read: the search is kept for the rows to come.
        try {
            searchByTitle(text);
        } catch (const DbError &error) {
            Q_EMIT failed(error.message());
        }
        Q_EMIT titleSearched(text);
        return;
    }
    // The first slice, or the rows changed under the search (a write, a
    // read anew): the store indexes read so far may name other rows.
    if (!m_scan || m_scan->generation != rows.generation()) {
        TitleScan scan;
        scan.generation = rows.generation();
        scan.text = titleText(text);
        if (m_lastTitle && m_lastTitle->generation == rows.generation()
            && scan.text.folded.contains(m_lastTitle->folded))
            scan.candidates = m_lastTitle->rows;
        m_scan = std::move(scan);
    }
    TitleScan &scan = *m_scan;
    const int candidates = scan.text.tooLong ? 0 : scan.candidates ? int(scan.candidates->size()) : rows.storedCount();
    QElapsedTimer clock;
    clock.start();
    int readNow = 0;
    while (scan.next < candidates) {
        const int index = scan.candidates ? scan.candidates->at(scan.next) : scan.next;
        ++scan.next;
        const QString &title = rows.folded(index);
        if (!title.isNull() && title.contains(scan.text.folded))
            scan.found.append(index);
        ++readNow;
        if (titlesPerSlice > 0 ? readNow >= titlesPerSlice
                               : readNow % titlesBetweenClockReads == 0 && clock.nsecsElapsed() >= sliceNs)
            break;
    }
    if (scan.next < candidates) {
        queueTitleSlice();
        return;
    }
    // Every title read: the books found are shown at once, as by
    // searchByTitle.
    TitleScan done = std::move(*m_scan);
    m_scan.reset();
    m_titlePending = false;
    m_titleTooLong = done.text.tooLong;
    m_foldedTitle = done.text.folded;
    m_lastTitle = TitleFound{done.generation, done.text.folded, std::move(done.found)};
    try {
        show(Shown::Title);
    } catch (const DbError &error) {
        Q_EMIT failed(error.message());
    }
    Q_EMIT titleSearched(text);
}

void CatalogueSearch::whenSettled(QObject *context, std::function<void()> action, const QString &key)
{
    if (!m_titlePending) {
        action();
        return;
    }
    if (!key.isEmpty())
        m_settled.removeIf([&](const Settled &waiting) { return waiting.key == key; });
    m_settled.append({context, std::move(action), key});
}

void CatalogueSearch::runSettled()
{
    if (m_titlePending)
        return;
    // An action may type anew: what it adds waits for that search.
    const QList<Settled> waiting = std::exchange(m_settled, {});
    for (const Settled &each : waiting) {
        if (each.context)
            each.action();
    }
}

} // namespace Ferolin
