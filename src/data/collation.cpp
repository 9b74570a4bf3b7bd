#include "collation.h"

#include <QCollator>
#include <QLocale>

namespace Ferolin {

QStringView withoutTrailingBlanks(const QString &text)
{
    qsizetype length = text.size();
    while (length > 0 && text.at(length - 1) == QLatin1Char(' '))
        --length;
    return QStringView(text).left(length);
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
    return polish().compare(withoutTrailingBlanks(a), withoutTrailingBlanks(b));
}

QCollatorSortKey collatedSortKey(const QString &text)
{
    return polish().sortKey(withoutTrailingBlanks(text).toString());
}

int collatedCompare(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    return collatedCompare(a.toString(), b.toString());
}

} // namespace Ferolin
