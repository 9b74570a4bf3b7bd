#pragma once

#include <QCollatorSortKey>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace Ferolin {

// How the database orders and compares the texts of its tables (the main
// database's Polish collation): null before every text, trailing blanks not
// counted ("Potop " equals "Potop"), then the Polish alphabet with letter
// case and diacritics deciding only between otherwise equal texts. A search
// over held rows orders and matches with it, so that it gives what a query
// would.
//
// One opening quote or bracket before a text is passed over first, as a
// reader looks a title up: "„Kamienie na szaniec”" stands among the K's,
// not before the digits; texts alike but for it follow the collation.
// A statement whose rows are then ordered or found by this either orders
// by orderedBy() (an expression the engine must sort, every column of every
// row with it), or, far cheaper, by the column alone, which its index gives
// without a sort, and the few rows with an opening mark are then moved into
// their place (HeldRows::placeByCollation).
//
// Negative, zero or positive as a is before, equal to or after b.
int collatedCompare(const QVariant &a, const QVariant &b);
int collatedCompare(const QString &a, const QString &b);
// The "order by" items that order a text column of a statement as
// collatedCompare does.
QString orderedBy(const QString &column);
// The key that orders texts as collatedCompare does, for ordering many
// texts at once: made once for each text, compared cheaply. Texts that
// differ only by an opening mark get equal keys.
QCollatorSortKey collatedSortKey(const QString &text);
// Whether the text opens with a mark that ordering passes over.
bool opensWithMark(QStringView text);
// The text as the database compares it: its trailing blanks left out.
QStringView withoutTrailingBlanks(const QString &text);

} // namespace Ferolin
