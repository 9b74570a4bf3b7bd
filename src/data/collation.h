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
// Negative, zero or positive as a is before, equal to or after b.
int collatedCompare(const QVariant &a, const QVariant &b);
int collatedCompare(const QString &a, const QString &b);
// The key that orders texts as collatedCompare does, for ordering many
// texts at once: made once for each text, compared cheaply.
QCollatorSortKey collatedSortKey(const QString &text);
// The text as the database compares it: its trailing blanks left out.
QStringView withoutTrailingBlanks(const QString &text);

} // namespace Ferolin
