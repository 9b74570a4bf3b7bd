#pragma once

#include <QString>

namespace Ferolin {

// A count with its noun in the Polish form the number takes: one for 1, few
// for 2–4 (and 22–24, 32–34… but not 12–14), many otherwise:
// countedText(3, "pozycja", "pozycje", "pozycji") gives "3 pozycje".
QString countedText(qsizetype count, const QString &one, const QString &few, const QString &many);
// The noun alone, in that form, for a number shown apart from it (a spin box's).
QString countedNoun(qsizetype count, const QString &one, const QString &few, const QString &many);

} // namespace Ferolin
