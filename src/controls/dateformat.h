#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace Ferolin {

// How the program writes dates as text, in headings, captions, grids, pickers
// and printouts alike: 02.12.2026, with the time 02.12.2026 14:30, whatever
// the system's language and its own short form (a Polish system writes
// "2.12.2026", which stands ragged beside "15.12.2026" in a column). The year
// is always written whole: a two-digit year can be neither typed nor read
// unambiguously.

// Display formats for the pickers.
QString dateFormat();
QString dateTimeFormat();

// A day, and a day with its time, as text; an invalid one as empty text.
QString dateText(const QDate &day);
QString dateTimeText(const QDateTime &moment);

} // namespace Ferolin
