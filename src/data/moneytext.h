#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Ferolin {

// Sums of money as Polish users write them: złoty with a decimal comma,
// thousands grouped by blanks or points, "zł" after ("1 250,00",
// "1.250,00 zł", "2 000", "12,5"). A point followed by one or two digits is
// taken for a decimal one ("12.50"), as many type it. Kept in grosze, so that
// a register's total is exact.
namespace Money {

// The sum in grosze; none for an empty text and for one that is not a sum
// (letters, a minus, three decimals, groups that are not of three digits,
// blanks and points mixed as separators).
std::optional<qint64> grosze(QStringView text);

// Whether the text may stand as a book's value: empty or a sum.
inline bool isSumOrEmpty(const QString &text)
{
    return text.trimmed().isEmpty() || grosze(text).has_value();
}

// The sum as shown: "1 250,00 zł" (a plain blank between the thousands).
QString text(qint64 sum);

// The usual example in a refusal.
inline const QString example = QStringLiteral("1 250,00");

} // namespace Money
} // namespace Ferolin
