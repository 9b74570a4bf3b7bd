/*
 * Parses typed Polish sums into grosze and formats grosze back into text. withoutCurrency strips
 * no-break spaces and a trailing zł or pln. grosze then splits off at most two decimals, and
 * wholeZloty checks the thousands grouping before the digits are joined and scaled by 100. text()
 * goes the other way, grouping the whole złoty by plain blanks.
 */
#include "moneytext.h"

#include <QRegularExpression>

namespace Ferolin::Money {

namespace {

// More would be no book's value, and would not fit a sum of grosze.
constexpr int mostIntegerDigits = 12;

QString withoutCurrency(QString text)
{
    // Both kinds of no-break space become plain blanks, so grouping by blanks is a single case.
    text.replace(QChar(0x00a0), QLatin1Char(' ')).replace(QChar(0x202f), QLatin1Char(' '));
    text = text.trimmed();
    static const QRegularExpression currency(QStringLiteral("\\s*(zł\\.?|pln)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.remove(currency);
    return text;
}

// The whole złoty with separators: one to three digits, then groups of
// three, each after the same separator.
std::optional<QString> wholeZloty(const QString &text, QChar separator)
{
    const QStringList groups = text.split(separator);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString &group = groups.at(i);
        // With separators, the first group has one to three digits and each later one exactly
        // three: "1 250" passes and "12 50" fails. A single group may be any length, so "2000"
        // passes.
        const bool sized = i == 0 ? group.size() >= 1 && group.size() <= 3 : group.size() == 3;
        if ((groups.size() > 1 && !sized) || group.isEmpty())
            return std::nullopt;
        for (const QChar c : group)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
    }
    return groups.join(QString());
}

} // namespace

std::optional<qint64> grosze(QStringView typed)
{
    QString text = withoutCurrency(typed.toString());
    if (text.isEmpty())
        return std::nullopt;
    QString fraction;
    // A comma is always the decimal one: "12,5" gives the fraction "5", while "12," and "1,250"
    // are refused.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        fraction = text.mid(comma + 1);
        text.truncate(comma);
        if (fraction.isEmpty() || fraction.size() > 2)
            return std::nullopt;
    } else if (const qsizetype point = text.lastIndexOf(QLatin1Char('.'));
               point >= 0 && text.size() - point - 1 <= 2 && text.count(QLatin1Char('.')) == 1) {
        // "12.50": a decimal point; "1.250" stays a thousands' one.
        fraction = text.mid(point + 1);
        text.truncate(point);
        if (fraction.isEmpty())
            return std::nullopt;
    }
    for (const QChar c : std::as_const(fraction))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // Blanks and points mixed, as in "1 250.000", are refused; otherwise whichever one appears is
    // the separator, a point by default.
    const bool blanks = text.contains(QLatin1Char(' '));
    const bool points = text.contains(QLatin1Char('.'));
    if (blanks && points)
        return std::nullopt;
    const std::optional<QString> whole =
        wholeZloty(text, blanks ? QLatin1Char(' ') : QLatin1Char('.'));
    // Twelve digits keep the whole złoty times 100 well within qint64.
    if (!whole || whole->size() > mostIntegerDigits)
        return std::nullopt;
    // Example: "12.5" gives whole "12" and fraction "5", padded to "50", so 12 * 100 + 50 = 1250
    // grosze.
    return whole->toLongLong() * 100 + fraction.leftJustified(2, QLatin1Char('0')).toLongLong();
}

QString text(qint64 sum)
{
    // Example: 125000 gives "1250"; a blank goes in at position 1, making "1 250", and the result
    // is "1 250,00 zł".
    QString whole = QString::number(sum / 100);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(' '));
    return QStringLiteral("%1,%2 zł").arg(whole).arg(sum % 100, 2, 10, QLatin1Char('0'));
}

} // namespace Ferolin::Money
