/*
 * Rewrites SQL that uses :name parameters into positional ? placeholders, collecting each name in
 * upper case in the order it appears. Quoted strings, quoted identifiers, line comments and block
 * comments are copied unchanged, so a colon inside them is not a parameter. tableOfSelect
 * separately takes the first table name that follows FROM.
 */
#include "sqlparameters.h"

#include <QRegularExpression>

namespace Ferolin {

namespace {

// A parameter name starts with a letter or underscore and may go on with letters, digits,
// underscores and dollar signs.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

ParsedSql parseParameters(const QString &sql)
{
    ParsedSql parsed;
    parsed.positional.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // Quoted strings and identifiers are copied as they are.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Two quote marks in a row are an escaped quote, so the scan steps over both and goes
            // on.
            qsizetype end = i + 1;
            while (end < n) {
                if (sql.at(end) == c) {
                    if (end + 1 < n && sql.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            parsed.positional += QStringView(sql).mid(i, end - i + 1);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The newline itself is not part of the comment and is copied on the next pass as an
            // ordinary character.
            qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = n;
            parsed.positional += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment takes the rest of the text.
            end = end < 0 ? n : end + 2;
            parsed.positional += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        // A colon not followed by a name start, as in "::" or ":1", is copied unchanged. Example:
        // "a = :id or b = :Id" becomes "a = ? or b = ?" with names ID, ID; a repeated name gets
        // one entry per use.
        if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < n && isNamePart(sql.at(end)))
                ++end;
            parsed.names << sql.mid(i + 1, end - i - 1).toUpper();
            parsed.positional += QLatin1Char('?');
            i = end;
            continue;
        }
        parsed.positional += c;
        ++i;
    }
    return parsed;
}

QString tableOfSelect(const QString &sql)
{
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = from.match(sql);
    // A quoted table name keeps its quotes; with no match the result is empty.
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace Ferolin
