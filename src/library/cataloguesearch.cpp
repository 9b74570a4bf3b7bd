#include "cataloguesearch.h"

#include "dataset.h"
#include "dberror.h"

#include <QMetaObject>

namespace Ferolin {

namespace {

const QString selectBooks = QStringLiteral("select * from ksiazki");

int characterCount(const QString &text)
{
    int count = 0;
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        if (!it->isLowSurrogate())
            ++count;
    }
    return count;
}

} // namespace

const QString CatalogueSearch::untitled = QStringLiteral("Bez tytułu");

CatalogueSearch::CatalogueSearch(DataSet *books, QObject *parent)
    : QObject(parent)
    , m_books(books)
{}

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
    QStringList lines{selectBooks};
    QList<Parameter> parameters;
    bool condition = false;
    const auto join = [&] {
        lines << (condition ? QStringLiteral(" and ") : QStringLiteral(" where "));
        condition = true;
    };
    if (publisher) {
        lines << QStringLiteral(" where wydawnictwo=:id ");
        parameters << Parameter{QStringLiteral("id"), *publisher};
        condition = true;
    }
    if (author) {
        join();
        lines << QStringLiteral(" autor=:id2 ");
        parameters << Parameter{QStringLiteral("id2"), *author};
    }
    if (title) {
        join();
        // The item of the books without a title finds them, and any book
        // actually titled so.
        lines << (*title == untitled ? QStringLiteral(" (tytul=:id3 or tytul is null) ") : QStringLiteral(" tytul=:id3 "));
        parameters << Parameter{QStringLiteral("id3"), *title};
    }
    lines << QStringLiteral(" order by autor");
    m_books->requery(lines, parameters);
}

void CatalogueSearch::searchByTitle(const QString &text)
{
    // No title holds more than the column does: such a text finds nothing,
    // and as a parameter it would not even fit.
    if (characterCount(text) > columnLength) {
        m_books->requery({selectBooks, QStringLiteral(" where 1 = 0")});
        return;
    }
    // CONTAINING matches the text literally, and both sides in capitals
    // ignore the letter case, Polish letters included.
    m_books->requery({selectBooks, QStringLiteral(" where upper(tytul) containing upper(:tytul)"),
                      QStringLiteral("  order by tytul")},
                     {{QStringLiteral("tytul"), text}});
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

void CatalogueSearch::showLentOnly(bool lentOnly)
{
    m_books->requery({lentOnly ? QStringLiteral("select * from ksiazki where wypoz=1 order by wypozyczyl")
                               : QStringLiteral("select * from ksiazki order by tytul")});
}

} // namespace Ferolin
