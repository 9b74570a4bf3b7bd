#pragma once

#include <QString>

namespace Ferolin::Bench {

// How much to generate. The defaults are a large school library: far more
// than any real installation holds, so that the engine's costs show.
struct SampleSize
{
    int books = 100000;
    int pupils = 10000;
    int classes = 300;
};

// What filling took, and the yardstick that memory is measured against.
struct SampleReport
{
    qint64 booksMs = 0;
    qint64 pupilsMs = 0;     // classes and pupils together
    qint64 bookTextBytes = 0; // the UTF-8 bytes of every text value of the books
};

// A piece of title that a search finds in a few thousand of the books.
inline const QString titleSearchText = QStringLiteral("wież");

// Fills ksiazki, klasy and uczniowie of a freshly made main database with
// realistic Polish rows, always the same ones for the same size. Each table
// is filled in one transaction through one prepared statement. Throws
// DbError with the engine's message.
SampleReport fillSampleData(const QString &mainDatabase, const SampleSize &size);

} // namespace Ferolin::Bench
