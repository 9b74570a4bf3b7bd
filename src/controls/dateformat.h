#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Ferolin {

// How the program writes dates as text, in headings, captions, grids and
// pickers alike: the system's short form when the system speaks Polish, the
// Polish form otherwise (12.12.2026, with the time 12.12.2026 14:30), never
// an English one beside a Polish calendar. The year is always written whole:
// a two-digit year can be neither typed nor read unambiguously.

// The locale whose short forms are used, for a system locale.
QLocale dateLocale(const QLocale &system = QLocale::system());

// Display formats for the pickers.
QString dateFormat(const QLocale &system = QLocale::system());
QString dateTimeFormat(const QLocale &system = QLocale::system());

// A day, and a day with its time, as text; an invalid one as empty text.
QString dateText(const QDate &day);
QString dateTimeText(const QDateTime &moment);

} // namespace Ferolin
