#pragma once

// Tabular text files: rows of text fields, one record per line, the fields
// split by a separator and quoted as RFC 4180 has it (a field in quotation
// marks may hold the separator, doubled marks and line breaks). The timetable
// grid files are such files, and so are the files a spreadsheet exports.
// Reading never trusts the file: it reads a bounded number of bytes, only
// from a regular file, and refuses grids beyond given limits before building
// them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <stdexcept>

namespace Ferolin::TabularText {

// Failures carry a Polish reason, to be shown after the file's name.
class Error : public std::runtime_error
{
public:
    enum class Kind {
        CannotOpen,     // the system refused to open or read the file
        NotARegularFile, // a folder, a named pipe, a device ...
        TooLarge,       // more bytes, rows or fields than the limits allow
        Ambiguous,      // no separator gives the lines one shape
        NotText,        // binary, or a workbook rather than its text
        Empty,          // nothing but white space
    };

    Error(Kind kind, const QString &reason)
        : std::runtime_error(reason.toStdString())
        , m_kind(kind)
        , m_reason(reason)
    {}

    Kind kind() const { return m_kind; }
    QString reason() const { return m_reason; }

private:
    Kind m_kind;
    QString m_reason;
};

struct Limits
{
    qint64 bytes = 1024 * 1024;
    int rows = 1000;
    int fields = 100;
};

// The separators looked for, the preferred first: comma, semicolon, number
// sign, tab, vertical bar, at sign, asterisk, hyphen, plus, ampersand.
inline constexpr QStringView defaultCandidates = u",;#\t|@*-+&";

struct Table
{
    // A blank line is a row without fields.
    QList<QStringList> rows;
    // Null when no candidate splits the lines: each line is one field.
    QChar separator;
};

// The separator for text: the candidate that gives every non-blank record the
// same number of fields, two or more, the first in candidates when several
// do. When none does, the only candidate found at all, or the first one if it
// is found. Throws Error (Ambiguous) when several others are found and none
// gives one shape.
QChar chooseSeparator(QStringView text, QStringView candidates = defaultCandidates);

// Splits text into records and fields by separator (null: one field per
// line). Lines end at CR LF, CR or LF; a line break at the very end makes no
// extra record. A field beginning with a quotation mark ends at the next lone
// mark, doubled marks inside standing for one and line breaks kept; text
// after the closing mark up to the separator is kept as it stands, and a
// field whose mark never closes ends with its line. Any other field is taken
// as it stands. Throws Error (TooLarge) as soon as a record has more fields,
// or the text more records, than the limits allow.
Table split(QStringView text, QChar separator, const Limits &limits = {});

// The records of a text, found once and split into fields one at a time:
// what a large file needs, whose fields split all at once would cost far more
// than its text (a row of 1,000 empty fields is 1,000 texts). Fields are as
// split() makes them.
class Records
{
public:
    Records() = default;
    // Throws Error (TooLarge) as split() does.
    Records(const QString &text, QChar separator, const Limits &limits = {});

    int size() const { return int(m_starts.size()) - 1; }
    QChar separator() const { return m_separator; }
    // The fields of the longest record.
    int widest() const { return m_widest; }
    // The number of fields of a record (none for a blank line).
    int fieldCount(int record) const { return m_counts.at(record); }
    // A record's fields, the first `count` of them when count is not negative.
    QStringList fields(int record, int count = -1) const;
    // Every field of the record is empty or white space.
    bool blank(int record) const;

private:
    QStringView recordText(int record) const;

    QString m_text;
    QChar m_separator;
    QList<qsizetype> m_starts{0}; // where each record starts, then the text's end
    QList<int> m_counts;
    int m_widest = 0;
};

// chooseSeparator, then split.
Table parse(QStringView text, const Limits &limits = {}, QStringView candidates = defaultCandidates);

// The text of a file's bytes, by its byte-order mark: UTF-16 little- or
// big-endian, UTF-8. Without one: UTF-16 when zero bytes stand on one side
// of its pairs (one in ten pairs or more), UTF-8 when the bytes are valid
// UTF-8, else Windows-1250, the Polish code page of the desktops such files
// come from.
// UTF-16 is taken unit by unit, a lone surrogate included.
QString decode(QByteArrayView bytes);

// The text as UTF-16 little-endian after its byte-order mark.
QByteArray encodeUtf16Le(QStringView text);

// The text as UTF-8 after its byte-order mark: the mark is what makes a
// spreadsheet on a Polish desktop read the file as UTF-8, not Windows-1250.
QByteArray encodeUtf8WithBom(QStringView text);

// The bytes of the regular file at path, at most maxBytes of them. The file
// is opened without waiting (a named pipe or a device never holds the
// program up) and anything but a regular file is refused. Throws Error
// (CannotOpen, NotARegularFile, TooLarge).
QByteArray readFile(const QString &path, qint64 maxBytes);

// Replaces the file at path with bytes, whole or not at all: they go to a
// new file beside it, reach the disk and then take its name, so a crash, a
// full disk or a signal never leaves half a file. A new file is private to
// the user; a replaced one keeps its permissions. Throws Error (CannotOpen)
// with the system's reason, and leaves any old file as it was.
void writeFile(const QString &path, const QByteArray &bytes);

// Throws Error (TooLarge) when size is over maxBytes.
void checkSize(qint64 size, qint64 maxBytes);

// A system error number as a Polish phrase ("brak uprawnień").
QString systemReason(int error);

struct WriteOptions
{
    QChar separator = u',';
    // Enclose empty fields too ("" for an empty text).
    bool quoteEmpty = false;
    // Enclose fields holding CR or LF. Without it such a field is written
    // bare, unless it must be enclosed for another reason.
    bool quoteLineBreaks = true;
};

// Appends one record: its fields joined by the separator, a field enclosed in
// quotation marks (and its marks doubled) when it holds the separator or a
// mark, or as the options say; then CR LF.
void appendRecord(QString &out, const QStringList &fields, const WriteOptions &options = {});

// Whether a spreadsheet opening the file takes the field for a formula: it
// begins with '=', '+', '-' or '@' and is not a plain number ("-12,50").
bool readAsFormula(QStringView field);

// A field a spreadsheet would take for a formula, written so that it shows
// the text it is: ="=1+1", a formula of nothing but a quoted text, cut in
// pieces of at most 255 characters (a spreadsheet's longest text in a
// formula) joined by '&'. Any other text stands as it is.
QString sheetField(const QString &text);

// The text of a field as a spreadsheet shows it: a formula of quoted texts
// alone (as sheetField writes it) gives its texts joined; anything else
// stands as it is. sheetFieldText(sheetField(text)) == text for every text.
QString sheetFieldText(const QString &field);

} // namespace Ferolin::TabularText
