#pragma once

// Pupils and staff read in from a spreadsheet saved as CSV: the file read and
// split (tabulartext.h does the splitting), its columns mapped to the
// program's fields, every row planned (kept, or skipped with its reason,
// duplicates found) before anything is written, and then all planned rows
// written in one transaction or none.

#include "tabulartext.h"

#include <QByteArrayView>
#include <QChar>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace Ferolin {

class Connection;

namespace SheetImport {

enum class People { Pupils, Staff };

enum class Field {
    Skip, // the column is not read
    FullName, // "Nazwisko i imię"
    Surname,
    FirstName,
    ClassSymbol,
    Position,
    Phone,
    Email,
    Address,
};

// The fields a column may be mapped to, Skip first.
QList<Field> fieldsFor(People people);
// The field's Polish name, as the window offers it.
QString fieldName(Field field);

// What a file is too big beyond.
inline constexpr qint64 maxBytes = 64 * 1024 * 1024;
inline constexpr int maxRows = 200000;
inline constexpr int maxFields = 1000;

// The records of a file, each split into its fields when it is read: a
// large file costs its text, not a text for each of its cells. Blank lines
// are rows without fields. A field that a spreadsheet shows as a text
// (="00123", as the program writes "=1+1") is read as that text.
struct Sheet
{
    TabularText::Records records;
    QChar separator; // null: one field per line
    int columns = 0; // of the longest row

    int rowCount() const { return records.size(); }
    // The fields of a row, the first `count` of them when count is not
    // negative.
    QStringList row(int index, int count = -1) const;
    // Every field of the row is empty or white space.
    bool blank(int index) const { return records.blank(index); }
    // The first row that is not blank; rowCount() when there is none.
    int firstNonBlank() const;
};

// The file's records. The text is UTF-8 (with or without its byte-order mark)
// or, when it is not valid UTF-8, Windows-1250; fields split by a tab, a
// semicolon or a comma, the one that gives the rows one shape. Throws
// TabularText::Error with a Polish reason for a file that is empty, not
// text (binary, or a workbook not saved as CSV), or too large.
Sheet readSheet(QByteArrayView bytes);
// readSheet of the file at path, read through TabularText::readFile.
Sheet readSheetFile(const QString &path);

// The fields proposed for the columns by the first row's texts ("Nazwisko",
// "Imię", "Klasa", "Nazwisko i imię" ...), each field to one column at most.
// When no text names a field, the first row is data: the first column is
// proposed as the name.
struct Proposal
{
    QList<Field> columns;
    bool firstRowIsHeader = false;
};
Proposal propose(const Sheet &sheet, People people);

struct Mapping
{
    QList<Field> columns; // by column; missing ones are skipped
    bool firstRowIsHeader = true;
    QString defaultClass; // pupils: the class of rows that name none (empty: they are skipped)
    bool createClasses = true; // pupils: unknown classes are added
    bool addDuplicates = false; // "dodaj mimo to" instead of "pomiń"
};

// What the database holds already, read once for the planning.
struct Existing
{
    QHash<QString, QVariant> classIds; // by classKey
    QHash<QString, QString> classSymbols; // by classKey, as stored
    QSet<QString> people; // by personKey
    QHash<QString, int> lengths; // characters of each text column written, upper-case name
};
Existing readExisting(Connection &db, People people);

// How two class symbols, and two persons, are told apart: without regard to
// case or to runs of spaces. Leavers are not pupils of any class.
QString classKey(const QString &symbol);
QString personKey(const QString &name, const QString &second);

struct Row
{
    int record = 0; // 1-based, in the file
    QString name; // pupils: "Nazwisko i imię"; staff: the surname
    QString firstName;
    QString classSymbol;
    QString position;
    QString phone;
    QString email;
    QString address;
    QString skipReason; // empty: the row is written
    bool duplicate = false; // found in the database or earlier in the file
    bool newClass = false;
    bool classChosen = false; // pupils: the file names no class, the window's is taken
    bool formula = false; // a value a spreadsheet would take for a formula ("=1+1")

    bool skipped() const { return !skipReason.isEmpty(); }
};

struct Plan
{
    QList<Row> rows; // every non-blank data row
    QStringList newClasses; // symbols, in the order first met
    QStringList unknownClasses; // with or without createClasses
    int toAdd = 0;
    int skipped = 0;
    int duplicates = 0;
    int withoutClass = 0; // pupils named in rows that name no class
};
Plan plan(const Sheet &sheet, const Mapping &mapping, const Existing &existing, People people);

// Thrown out of write() when its progress callback answers false.
class Cancelled : public std::runtime_error
{
public:
    Cancelled()
        : std::runtime_error("import cancelled")
    {}
};

struct Outcome
{
    int added = 0;
    int classesAdded = 0;
    int skipped = 0;
};

// Writes the planned rows, and the new classes with their timetable rows, in
// one transaction. progress(done, total) is asked now and then; false ends
// the import with nothing written (Cancelled). Throws DbError with nothing
// written when the engine refuses any row.
Outcome write(Connection &db, const Plan &plan, const Existing &existing, People people,
              const std::function<bool(qsizetype, qsizetype)> &progress = {});

} // namespace SheetImport
} // namespace Ferolin
