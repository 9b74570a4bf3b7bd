#include "dateformat.h"

namespace Ferolin {

QString dateFormat()
{
    return QStringLiteral("dd.MM.yyyy");
}

QString dateTimeFormat()
{
    return QStringLiteral("dd.MM.yyyy HH:mm");
}

QString dateText(const QDate &day)
{
    // Digits only: no locale's names or digits take part.
    return day.isValid() ? day.toString(dateFormat()) : QString();
}

QString dateTimeText(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(dateTimeFormat()) : QString();
}

} // namespace Ferolin
