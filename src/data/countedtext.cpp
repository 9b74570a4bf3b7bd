/*
 * Chooses the Polish noun form for a count; countedText puts the count itself before it.
 */
#include "countedtext.h"

namespace Ferolin {

QString countedNoun(qsizetype count, const QString &one, const QString &few, const QString &many)
{
    const qsizetype ones = count % 10;
    const qsizetype tens = count % 100;
    // 22 has ones 2 and tens 22, so few; 12 has tens 12, so many; 21 gives many.
    return count == 1                                           ? one
           : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? few
                                                                : many;
}

QString countedText(qsizetype count, const QString &one, const QString &few, const QString &many)
{
    return QStringLiteral("%1 %2").arg(count).arg(countedNoun(count, one, few, many));
}

} // namespace Ferolin
