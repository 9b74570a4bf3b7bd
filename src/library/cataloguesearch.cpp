#include "cataloguesearch.h"

#include "collation.h"
#include "dataset.h"
#include "dberror.h"
#include "heldrows.h"
#include "textfold.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace Ferolin {

namespace {

const QString titleColumn = QStringLiteral("tytul");
const QString authorColumn = QStringLiteral("autor");
const QString publisherColumn = QStringLiteral("wydawnictwo");
const QString lentColumn = QStringLiteral("wypoz");
const QString borrowerColumn = QStringLiteral("wypozyczyl");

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
    m_publisher = publisher;
    m_author = author;
    m_title = title;
    show(Shown::Lists);
}

void CatalogueSearch::searchByTitle(const QString &text)
{
    // No title holds more than the column does: such a text finds nothing.
    m_titleTooLong = characterCount(text) > columnLength;
    m_foldedTitle = foldedForSearch(text);
    // The empty text finds every title: held empty titles are "", not null.
    if (m_foldedTitle.isNull())
        m_foldedTitle = QStringLiteral("");
    show(Shown::Title);
}

void CatalogueSearch::showLentOnly(bool lentOnly)
{
    show(lentOnly ? Shown::LentOnly : Shown::All);
}

void CatalogueSearch::show(Shown shown)
{
    m_shown = shown;
    m_books->select([self = QPointer<CatalogueSearch>(this)](const HeldRows &rows) -> std::optional<QList<int>> {
        return self ? self->chosen(rows) : std::nullopt;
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

QList<int> CatalogueSearch::titleRows(const HeldRows &rows)
{
    if (m_titleTooLong)
        return {};
    // The constructor asked for every title folded as it is held.
    if (!rows.hasFolded())
        return {};
    const bool narrowing = m_lastTitle && m_lastTitle->generation == rows.generation()
                           && m_foldedTitle.contains(m_lastTitle->folded);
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

void CatalogueSearch::titleTyped(const QString &text)
{
    m_typedTitle = text;
    if (m_titlePending)
        return;
    m_titlePending = true;
    // Queued behind the input already waiting: keys typed during the last
    // search reach the edit before this runs, and it searches their text
    // once.
    QMetaObject::invokeMethod(this, &CatalogueSearch::runTypedTitle, Qt::QueuedConnection);
}

void CatalogueSearch::runTypedTitle()
{
    m_titlePending = false;
    const QString text = m_typedTitle;
    try {
        searchByTitle(text);
    } catch (const DbError &error) {
        Q_EMIT failed(error.message());
    }
    Q_EMIT titleSearched(text);
}


} // namespace Ferolin
