#include "inventorynumbers.h"

#include "connection.h"
#include "schoolsettings.h"

#include <QSqlQuery>

namespace Ferolin::InventoryNumbers {

namespace {

bool digitsOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

qint64 keptNext(Connection &db)
{
    const std::optional<qint64> kept = numericValue(SchoolSettings::value(db, SchoolSettings::nextInventoryNumber).toString());
    return kept.value_or(1);
}

} // namespace

QString key(const QString &number)
{
    const QString trimmed = number.trimmed();
    if (!digitsOnly(trimmed))
        return trimmed.toUpper();
    qsizetype first = 0;
    while (first < trimmed.size() - 1 && trimmed.at(first) == QLatin1Char('0'))
        ++first;
    return trimmed.mid(first);
}

std::optional<qint64> numericValue(const QString &number)
{
    const QString trimmed = number.trimmed();
    // Longer numbers are not counted with: no library has so many books.
    if (!digitsOnly(trimmed) || key(trimmed).size() > 15)
        return std::nullopt;
    return trimmed.toLongLong();
}

bool inOrder(const QString &a, const QString &b)
{
    const std::optional<qint64> first = numericValue(a);
    const std::optional<qint64> second = numericValue(b);
    if (first && second)
        return *first < *second;
    if (first.has_value() != second.has_value())
        return first.has_value();
    return key(a) < key(b);
}

QString proposedNext(Connection &db)
{
    qint64 next = keptNext(db);
    // The engine picks the numbers of digits; the largest is compared here.
    db.run(QStringLiteral("select max(cast(trim(nrinw) as bigint)) from ksiazki "
                          "where trim(nrinw) similar to '[0-9]{1,15}'"),
           {}, [&](QSqlQuery &query) {
               if (query.next() && !query.value(0).isNull())
                   next = std::max(next, query.value(0).toLongLong() + 1);
           });
    return QString::number(next);
}

void noteGiven(Connection &db, const QString &number)
{
    const std::optional<qint64> given = numericValue(number);
    if (!given || *given + 1 <= keptNext(db))
        return;
    SchoolSettings::setValues(db, {{SchoolSettings::nextInventoryNumber, QString::number(*given + 1)}});
}

} // namespace Ferolin::InventoryNumbers
