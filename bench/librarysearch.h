#pragma once

#include "measure.h"

#include <QList>
#include <QString>

namespace Ferolin::Bench {

// The catalogue's own searches, run through the code the library tab runs,
// each beside the bare fetch of the same statement and the bare read alone.
struct LibraryCase
{
    QString what;
    QString rows;
    QList<Timing> timings; // the library, the bare fetch, reading only
};
QList<LibraryCase> measureLibrarySearches(const QString &folder, int runs);

// A word typed into the title search key by key, at a fixed interval, by a
// thread posting the keys as the window system would queue them while the
// program is busy: the time from the last key to the word's result, with the
// keys that arrive during a search coalesced (as the program does) and with
// every key searched in turn; against one bare query of the whole word.
struct TypedSearch
{
    QString word;
    int keyIntervalMs = 0;
    int coalescedSearches = 0;
    double coalescedLastKeyToResultMs = 0;
    int eachKeySearches = 0;
    double eachKeyLastKeyToResultMs = 0;
    Timing bareQuery;
    // Filling the title list from the open qksiazki, and the bare read of
    // the same titles.
    double titleListMs = 0;
    double bareTitlesMs = 0;
    int titles = 0;
};
TypedSearch measureTypedTitleSearch(const QString &folder, const QString &word, int keyIntervalMs, int runs);

} // namespace Ferolin::Bench
