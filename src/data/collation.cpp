/*
 * Orders text by the Polish collation, ignoring trailing spaces and passing over one leading
 * quotation mark or bracket. It does this in memory through collatedCompare and collatedSortKey,
 * and on the server through the SQL ordering that orderedBy builds from the same list of marks.
 */
#include "collation.h"

#include <QCollator>
#include <QLocale>

namespace Ferolin {

QStringView withoutTrailingBlanks(const QString &text)
{
    qsizetype length = text.size();
    // Only spaces are stripped, so "ab  " compares as "ab"; a trailing tab stays.
    while (length > 0 && text.at(length - 1) == QLatin1Char(' '))
        --length;
    return QStringView(text).left(length);
}

namespace {

// The opening marks passed over, as the statements' orderedBy lists them.
const QString openingMarks = QStringLiteral("„\"'«»‚‘“([");

QStringView withoutOpeningMark(QStringView text)
{
    return opensWithMark(text) ? text.mid(1) : text;
}

} // namespace

bool opensWithMark(QStringView text)
{
    return !text.isEmpty() && openingMarks.contains(text.front());
}

namespace {

const QCollator &polish()
{
    // Made once for each thread that orders: making a collator is costly.
    thread_local const QCollator collator{QLocale(QLocale::Polish, QLocale::Poland)};
    return collator;
}

} // namespace

int collatedCompare(const QString &a, const QString &b)
{
    const QStringView first = withoutTrailingBlanks(a);
    const QStringView second = withoutTrailingBlanks(b);
    // The text without its opening mark decides first; only when those are equal, as with „Lalka
    // and Lalka, does the full text break the tie.
    if (const int order = polish().compare(withoutOpeningMark(first), withoutOpeningMark(second)); order != 0)
        return order;
    return polish().compare(first, second);
}

QCollatorSortKey collatedSortKey(const QString &text)
{
    // Unlike collatedCompare there is no tie-break here, so „Lalka and Lalka get equal keys.
    return polish().sortKey(withoutOpeningMark(withoutTrailingBlanks(text)).toString());
}

QString orderedBy(const QString &column)
{
    QStringList marks;
    for (const QChar mark : openingMarks)
        marks << (mark == QLatin1Char('\'') ? QStringLiteral("''''") : QStringLiteral("'%1'").arg(mark));
    // Sorts by the column without its first character when that character is a mark, then by the
    // whole column as the tie-break.
    return QStringLiteral("iif(left(%1, 1) in (%2), substring(%1 from 2), %1), %1").arg(column, marks.join(u", "));
}

int collatedCompare(const QVariant &a, const QVariant &b)
{
    // A null sorts before any value: a null against "x" gives 0 − 1 = −1, and two nulls are equal.
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    return collatedCompare(a.toString(), b.toString());
}

} // namespace Ferolin
