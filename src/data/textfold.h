#pragma once

#include <QString>

namespace Ferolin {

// A text as searches compare it: every letter in lower case and without its
// diacritics ("Mały ŻÓŁW" → "maly zolw", "Łódź" → "lodz", "Crème" → "creme").
// Letters that carry their mark in their own shape, as "ł", are mapped by
// hand; the rest are decomposed and their combining marks dropped. Every
// search of the program folds both sides with it, so that all of them agree
// on what matches.
QString foldedForSearch(QStringView text);

} // namespace Ferolin
