#include "dateformat.h"

#include <QRegularExpression>

namespace Ferolin {

namespace {

QString withFullYear(QString format)
{
    static const QRegularExpression years(QStringLiteral("y+"));
    return format.replace(years, QStringLiteral("yyyy"));
}

} // namespace

QLocale dateLocale(const QLocale &system)
{
    if (system.language() == QLocale::Polish)
        return system;
    return QLocale(QLocale::Polish, QLocale::Poland);
}

QString dateFormat(const QLocale &system)
{
    if (system.language() == QLocale::Polish)
        return withFullYear(system.dateFormat(QLocale::ShortFormat));
    return QStringLiteral("dd.MM.yyyy");
}

QString dateTimeFormat(const QLocale &system)
{
    if (system.language() == QLocale::Polish)
        return withFullYear(system.dateTimeFormat(QLocale::ShortFormat));
    return QStringLiteral("dd.MM.yyyy HH:mm");
}

QString dateText(const QDate &day)
{
    if (!day.isValid())
        return {};
    return dateLocale().toString(day, dateFormat());
}

QString dateTimeText(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    return dateLocale().toString(moment, dateTimeFormat());
}

} // namespace Ferolin
