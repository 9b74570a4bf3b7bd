/*
 * Folds text for search: canonical decomposition, then each code point is kept unless it is a
 * non-spacing mark, stroked l is mapped by hand, and the rebuilt string is lower-cased last, so
 * "Ł" becomes "L" and then "l".
 */
#include "textfold.h"

#include <QList>

namespace Ferolin {

namespace {

// Letters that do not decompose into a base letter and a mark.
char32_t withoutStroke(char32_t letter)
{
    switch (letter) {
    case U'ł':
        return U'l';
    case U'Ł':
        return U'L';
    default:
        return letter;
    }
}

} // namespace

QString foldedForSearch(QStringView text)
{
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const char32_t letter : QStringView(decomposed).toUcs4()) {
        if (QChar::category(letter) == QChar::Mark_NonSpacing)
            continue;
        const char32_t base = withoutStroke(letter);
        // Back to UTF-16: a code point above U+FFFF does not fit one QChar, so it is written as a
        // high and a low surrogate.
        if (QChar::requiresSurrogates(base)) {
            folded.append(QChar(QChar::highSurrogate(base)));
            folded.append(QChar(QChar::lowSurrogate(base)));
        } else {
            folded.append(QChar(char16_t(base)));
        }
    }
    return folded.toLower();
}

} // namespace Ferolin
