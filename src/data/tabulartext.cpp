/*
 * Reads delimited text files into tables and writes them back. decode turns bytes into text in
 * this order: a byte-order mark, then a guess at unmarked UTF-16, then strict UTF-8, then the
 * single-byte table. chooseSeparator runs the Scanner once per candidate and takes the one that
 * splits every record into the same number of fields. split and Records walk the text with the
 * same Scanner: split builds every field at once, while Records keeps only each record's field
 * count and end offset and splits a record again when asked. readFile and writeFile do the raw
 * file work, and appendRecord, sheetField and sheetFieldText shape fields for output; every
 * failure is thrown as Error with a Kind and a message for the user.
 */
#include "tabulartext.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ferolin::TabularText {

namespace {

constexpr QChar quote = u'"';

bool isLineBreak(QChar character)
{
    return character == u'\r' || character == u'\n';
}

// Where one field lies in the text. A quoted field is its content (doubled
// marks still doubled) and what follows its closing mark up to the
// separator.
struct FieldSpan
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool quoted = false;
    // For an unquoted or never-closed field both tail bounds are equal. For a closed quoted field
    // they span the text from the closing mark to the next separator or line break, which
    // fieldText appends as written.
    qsizetype tailStart = 0;
    qsizetype tailEnd = 0;
};

// Walks the text record by record, field by field, without building texts:
// counting fields for the separator's choice and splitting share it.
class Scanner
{
public:
    Scanner(QStringView text, QChar separator)
        : m_text(text)
        , m_separator(separator)
    {
        // A quoted field closes at the first lone mark after its opening one;
        // one that opens after the last odd run of marks never closes.
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] != quote) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < text.size() && text[end] == quote)
                ++end;
            // Only the position of the last odd run is kept, because takeQuoted only needs to know
            // whether some odd run lies after its own. Example: in "a""b" the runs at 0 and 5 are
            // odd and the one at 2 is even, so m_lastOddRun ends at 5.
            if ((end - i) % 2 == 1)
                m_lastOddRun = i;
            i = end;
        }
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype position() const { return m_pos; }

    // At the start of a record: whether it is a blank line (then passed).
    bool takeBlankLine()
    {
        // Indexes m_text unguarded, so it is only called while not atEnd.
        if (!isLineBreak(m_text[m_pos]))
            return false;
        passLineBreak();
        return true;
    }

    // The next field of the record; returns whether the record goes on.
    bool nextField(FieldSpan &field)
    {
        // Reset so that a bare field leaves the quoted flag and tail bounds at zero, which
        // fieldText ignores for it.
        field = FieldSpan();
        if (m_pos < m_text.size() && m_text[m_pos] == quote)
            takeQuoted(field);
        else
            takeBare(field);
        // A null separator never matches, so each line is then one field. At the end of the text
        // nothing follows, so a trailing separator, as in "a,", yields one more, empty field on
        // the next call.
        if (m_pos < m_text.size() && !m_separator.isNull() && m_text[m_pos] == m_separator) {
            ++m_pos;
            return true;
        }
        // Anything else here is a line break or the end of the text; the record ends and the break
        // is consumed so the next record starts on its first character.
        passLineBreak();
        return false;
    }

private:
    bool endsField(QChar character) const
    {
        return isLineBreak(character) || (!m_separator.isNull() && character == m_separator);
    }

    // Separators and line breaks never occur inside a bare field; quote marks after its first
    // character stay as ordinary text.
    void takeBare(FieldSpan &field)
    {
        field.start = m_pos;
        while (m_pos < m_text.size() && !endsField(m_text[m_pos]))
            ++m_pos;
        field.end = m_pos;
    }

    void takeQuoted(FieldSpan &field)
    {
        field.quoted = true;
        const qsizetype open = m_pos;
        // run ends just past the whole run of marks that begins the field, the opening mark
        // included.
        qsizetype run = open;
        while (run < m_text.size() && m_text[run] == quote)
            ++run;
        // The marks after the opening one pair up; an odd number left closes
        // the field at once, else a later odd run closes it, if there is one.
        const bool closes = (run - open - 1) % 2 == 1 || m_lastOddRun >= run;
        // Example: with """ the opening run is three marks, the two after the opening one pair up
        // and no odd run follows, so the field never closes. With "" one mark is left over, so the
        // field closes at once and is empty.
        field.start = open + 1;
        if (!closes) {
            // Never closed: the field is the rest of its line.
            m_pos = field.start;
            while (m_pos < m_text.size() && !isLineBreak(m_text[m_pos]))
                ++m_pos;
            field.end = m_pos;
            field.tailStart = field.tailEnd = m_pos;
            return;
        }
        // closes guarantees a lone mark lies ahead, so this loop, which skips doubled marks two at
        // a time, stops inside the text without a bounds check.
        qsizetype i = field.start;
        for (;;) {
            if (m_text[i] != quote) {
                ++i;
                continue;
            }
            if (i + 1 < m_text.size() && m_text[i + 1] == quote) {
                i += 2;
                continue;
            }
            break;
        }
        field.end = i;
        m_pos = i + 1;
        // Whatever lies between the closing mark and the next separator or line break becomes the
        // tail: with "ab"cd the tail is cd.
        field.tailStart = m_pos;
        while (m_pos < m_text.size() && !endsField(m_text[m_pos]))
            ++m_pos;
        field.tailEnd = m_pos;
    }

    void passLineBreak()
    {
        // Nothing is passed at the end of the text. A CR LF pair counts as one break, and so does
        // a lone CR or a lone LF.
        if (m_pos >= m_text.size())
            return;
        if (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n')
            ++m_pos;
        ++m_pos;
    }

    QStringView m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    qsizetype m_lastOddRun = -1;
};

// In quoted content each doubled mark becomes one, and the tail is appended as it stands. Example:
// "a""b"x gives a"bx.
QString fieldText(QStringView text, const FieldSpan &field)
{
    const QStringView content = text.sliced(field.start, field.end - field.start);
    if (!field.quoted)
        return content.toString();
    QString result;
    result.reserve(content.size() + field.tailEnd - field.tailStart);
    for (qsizetype i = 0; i < content.size(); ++i) {
        result.append(content[i]);
        if (content[i] == quote && i + 1 < content.size() && content[i + 1] == quote)
            ++i;
    }
    result.append(text.sliced(field.tailStart, field.tailEnd - field.tailStart));
    return result;
}

// How a candidate splits the text.
struct Shape
{
    // Fields of every non-blank record when they agree; -1 when they differ.
    qsizetype fields = 0;
    // Whether any record has two fields or more.
    bool found = false;
};

// Blank lines take no part in the agreement. With no non-blank record, fields stays 0, so no
// candidate can win by agreement. Example: a,b then c,d gives 2; a,b then c gives -1 with found
// set.
Shape shapeBy(QStringView text, QChar separator)
{
    Shape shape;
    Scanner scanner(text, separator);
    FieldSpan field;
    bool first = true;
    while (!scanner.atEnd()) {
        if (scanner.takeBlankLine())
            continue;
        qsizetype fields = 1;
        while (scanner.nextField(field))
            ++fields;
        shape.found = shape.found || fields > 1;
        if (first)
            shape.fields = fields;
        else if (shape.fields != fields)
            shape.fields = -1;
        first = false;
    }
    return shape;
}

// Windows-1250 from 0x80 on; the few unassigned bytes stand for the control
// code of their own value.
constexpr char16_t windows1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Code unit by code unit, as the file holds them: a lone surrogate comes back
// as it was written, and an odd byte at the end (a cut file) as U+FFFD.
QString decodeUtf16(QByteArrayView bytes, bool littleEndian)
{
    const qsizetype units = bytes.size() / 2;
    // One extra unit is reserved for an odd trailing byte. Units are copied as they are, so
    // nothing but that last unit is ever checked or replaced.
    QString text(units + bytes.size() % 2, Qt::Uninitialized);
    QChar *out = text.data();
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = 0; i < units; ++i) {
        const uchar first = in[2 * i];
        const uchar second = in[2 * i + 1];
        out[i] = littleEndian ? QChar(ushort(first | second << 8)) : QChar(ushort(first << 8 | second));
    }
    if (bytes.size() % 2)
        out[units] = QChar::ReplacementCharacter;
    return text;
}

// UTF-16 saved without its mark, told by its zero bytes: text never holds a
// zero, but every Latin letter, digit and separator of UTF-16 has one, all
// on one side of its pairs (the second byte in little-endian), in most
// pairs of a list's text. Nothing when the file is of an odd size (no whole
// UTF-16), or the zeros are few (a text that holds a NUL) or on both sides (a
// binary file).
std::optional<bool> unmarkedUtf16(QByteArrayView bytes)
{
    if (bytes.size() % 2)
        return std::nullopt;
    // Only the first 64 KiB are sampled, cut to an even length. The parity of each zero's offset
    // tells which byte of its pair the zero is.
    const QByteArrayView start = bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024) & ~qsizetype(1));
    qsizetype zeros[2] = {0, 0};
    for (qsizetype i = 0; i < start.size(); ++i)
        if (start.at(i) == 0)
            ++zeros[i % 2];
    const qsizetype pairs = start.size() / 2;
    for (const int side : {1, 0}) {
        const qsizetype other = zeros[1 - side];
        // A side wins when it has zeros in at least half the pairs and the other side has at most
        // one zero per hundred of them; side 1 is tried first. Example: ab in little-endian is 61
        // 00 62 00, giving two pairs, two zeros on side 1 and none on side 0, so little-endian.
        if (pairs > 0 && zeros[side] * 2 >= pairs && other * 100 <= zeros[side])
            return side == 1; // zeros second: little-endian
    }
    return std::nullopt;
}

QString decodeUnmarked(QByteArrayView bytes)
{
    // The UTF-16 guess comes first because UTF-16 Latin text is also valid UTF-8: its zero bytes
    // decode as NUL characters.
    if (const std::optional<bool> littleEndian = unmarkedUtf16(bytes))
        return decodeUtf16(bytes, *littleEndian);
    // Strict, stateless UTF-8: any invalid sequence sets the error, and the whole file then falls
    // back to the single-byte table.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Each byte becomes exactly one unit, ASCII as itself and the rest through windows1250High, so
    // this last step cannot fail.
    text = QString(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto code = uchar(byte);
        *out++ = code < 0x80 ? QChar(code) : QChar(windows1250High[code - 0x80]);
    }
    return text;
}

[[noreturn]] void throwSystemError(int error)
{
    throw Error(Error::Kind::CannotOpen, systemReason(error));
}

} // namespace

QChar chooseSeparator(QStringView text, QStringView candidates)
{
    QList<QChar> found;
    for (const QChar candidate : candidates) {
        const Shape shape = shapeBy(text, candidate);
        // Candidates are tried in the order given. The first on which every non-blank record has
        // the same field count of two or more wins at once.
        if (shape.fields >= 2)
            return candidate;
        if (shape.found)
            found.append(candidate);
    }
    // No candidate splits any record, so the result is a null separator and each line is one
    // field.
    if (found.isEmpty())
        return QChar();
    // When the records disagree under every candidate, the one candidate that split something is
    // taken, or the first candidate overall when it is among those; otherwise Ambiguous is thrown.
    // Example: candidates ; and , both splitting some rows unevenly give ;.
    if (found.size() == 1 || found.first() == candidates.front())
        return found.first();
    throw Error(Error::Kind::Ambiguous,
                QStringLiteral("Nie wiadomo, który znak oddziela pola w pliku: jego wiersze mają różną liczbę pól"));
}

Table split(QStringView text, QChar separator, const Limits &limits)
{
    Table table;
    table.separator = separator;
    Scanner scanner(text, separator);
    FieldSpan field;
    while (!scanner.atEnd()) {
        // Each limit is checked before a row or field is added, so a table never goes past it; a
        // blank line still counts as a row.
        if (table.rows.size() >= limits.rows)
            throw Error(Error::Kind::TooLarge, QStringLiteral("Plik ma więcej niż %1 wierszy").arg(limits.rows));
        // The row is added before the blank check, so a blank line stays in the table as an empty
        // row and row indexes count it.
        QStringList &fields = table.rows.emplace_back();
        if (scanner.takeBlankLine())
            continue;
        for (bool more = true; more;) {
            if (fields.size() >= limits.fields)
                throw Error(Error::Kind::TooLarge, QStringLiteral("Wiersz %1 pliku ma więcej niż %2 pól")
                                                       .arg(table.rows.size())
                                                       .arg(limits.fields));
            more = scanner.nextField(field);
            fields.append(fieldText(text, field));
        }
    }
    return table;
}

Records::Records(const QString &text, QChar separator, const Limits &limits)
    : m_text(text)
    , m_separator(separator)
{
    Scanner scanner(m_text, separator);
    FieldSpan field;
    while (!scanner.atEnd()) {
        if (m_counts.size() >= limits.rows)
            throw Error(Error::Kind::TooLarge, QStringLiteral("Plik ma więcej niż %1 wierszy").arg(limits.rows));
        int fields = 0;
        if (!scanner.takeBlankLine()) {
            for (bool more = true; more; ++fields) {
                if (fields >= limits.fields)
                    throw Error(Error::Kind::TooLarge, QStringLiteral("Wiersz %1 pliku ma więcej niż %2 pól")
                                                           .arg(m_counts.size() + 1)
                                                           .arg(limits.fields));
                more = scanner.nextField(field);
            }
        }
        // Only the field count (0 for a blank line) and the scanner's position after the record
        // are kept. recordText reads entry record as the start and entry record + 1 as the end, so
        // each position appended here is where the next record begins.
        m_counts.append(fields);
        m_starts.append(scanner.position());
        // The largest field count of any record so far.
        m_widest = std::max(m_widest, fields);
    }
}

// The slice includes the record's own line break, and a fresh Scanner on it stops there.
QStringView Records::recordText(int record) const
{
    const qsizetype start = m_starts.at(record);
    return QStringView(m_text).sliced(start, m_starts.at(record + 1) - start);
}

QStringList Records::fields(int record, int count) const
{
    QStringList result;
    // A negative count asks for every field; a count larger than the record's is cut to what the
    // record holds.
    const int wanted = count < 0 ? m_counts.at(record) : std::min(count, m_counts.at(record));
    if (wanted == 0)
        return result;
    result.reserve(wanted);
    const QStringView text = recordText(record);
    // The record is split again from its slice alone, with the same separator the whole text was
    // split with.
    Scanner scanner(text, m_separator);
    FieldSpan field;
    for (bool more = true; more && result.size() < wanted;) {
        more = scanner.nextField(field);
        result.append(fieldText(text, field));
    }
    return result;
}

bool Records::blank(int record) const
{
    // Separators and blanks alone, the usual empty row, need no splitting.
    const QStringView text = recordText(record);
    const bool bare = std::all_of(text.begin(), text.end(),
                                  [this](QChar character) { return character == m_separator || character.isSpace(); });
    if (bare)
        return true;
    // Otherwise every field must be empty or whitespace once split, as in "","" where the quote
    // marks alone made the text look filled.
    const QStringList all = fields(record);
    return std::all_of(all.begin(), all.end(), [](const QString &field) { return field.trimmed().isEmpty(); });
}

// An Ambiguous choice throws before any splitting starts. A null separator still splits, one field
// per line.
Table parse(QStringView text, const Limits &limits, QStringView candidates)
{
    return split(text, chooseSeparator(text, candidates), limits);
}

// A byte-order mark decides the encoding and is dropped. UTF-8 after its mark goes to
// QString::fromUtf8, which replaces bad sequences instead of falling back to another encoding.
QString decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16(bytes.sliced(2), true);
    if (bytes.startsWith("\xFE\xFF"))
        return decodeUtf16(bytes.sliced(2), false);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    return decodeUnmarked(bytes);
}

QByteArray encodeUtf8WithBom(QStringView text)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// Writes the FF FE mark, then each code unit low byte first, so surrogate pairs pass as their two
// units; decode reads this back through its first branch.
QByteArray encodeUtf16Le(QStringView text)
{
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    *out++ = 0xFF;
    *out++ = 0xFE;
    for (const QChar unit : text) {
        *out++ = uchar(unit.unicode() & 0xFF);
        *out++ = uchar(unit.unicode() >> 8);
    }
    return bytes;
}

// Maps common errno values to messages for the user; any other value is reported by its number.
QString systemReason(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("Nie ma takiego pliku ani folderu");
    case ENOTDIR:
        return QStringLiteral("Część ścieżki nie jest folderem");
    case EACCES:
    case EPERM:
        return QStringLiteral("Brak uprawnień");
    case EISDIR:
        return QStringLiteral("To jest folder");
    case EROFS:
        return QStringLiteral("System plików jest tylko do odczytu");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Brak miejsca na dysku");
    case ENAMETOOLONG:
        return QStringLiteral("Zbyt długa nazwa pliku");
    case ELOOP:
        return QStringLiteral("Zbyt wiele dowiązań symbolicznych");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Otwarto zbyt wiele plików");
    case EIO:
        return QStringLiteral("Błąd odczytu lub zapisu na dysku");
    default:
        return QStringLiteral("Błąd systemu nr %1").arg(error);
    }
}

// The limit is shown in whole megabytes when it is a multiple of 1 MiB, and otherwise in kilobytes
// rounded down. Example: 5 MiB shows as 5 MB, 1536 KiB as 1536 KB.
void checkSize(qint64 size, qint64 maxBytes)
{
    if (size <= maxBytes)
        return;
    const qint64 megabyte = 1024 * 1024;
    throw Error(Error::Kind::TooLarge, maxBytes % megabyte == 0
                                           ? QStringLiteral("Plik jest większy niż %1 MB").arg(maxBytes / megabyte)
                                           : QStringLiteral("Plik jest większy niż %1 KB").arg(maxBytes / 1024));
}

QByteArray readFile(const QString &path, qint64 maxBytes)
{
    // Without waiting: opening a named pipe for reading would wait for a
    // writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Error(Error::Kind::CannotOpen, systemReason(errno));
    // The descriptor is closed on every way out, the throws below included.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    struct stat status = {};
    if (::fstat(fd, &status) != 0)
        throw Error(Error::Kind::CannotOpen, systemReason(errno));
    // A directory gets its own message; pipes, devices and any other file that is not regular are
    // refused too, before anything is read.
    if (S_ISDIR(status.st_mode))
        throw Error(Error::Kind::NotARegularFile, QStringLiteral("To jest folder, nie plik"));
    if (!S_ISREG(status.st_mode))
        throw Error(Error::Kind::NotARegularFile,
                    QStringLiteral("To nie jest zwykły plik (lecz na przykład potok lub urządzenie)"));
    checkSize(status.st_size, maxBytes);

    // A file may grow while it is read: never more than one byte past the
    // limit, to tell that it did.
    QByteArray bytes(qsizetype(std::min<qint64>(status.st_size, maxBytes) + 1), Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > maxBytes)
                break;
            // The buffer grows to twice its size plus 4096, never past maxBytes + 1. Example:
            // maxBytes 10 and 4 bytes at fstat give a buffer of 5. If the file grew to 20, the
            // full buffer of 5 becomes 11, fills, and the loop stops with 11 read, which checkSize
            // refuses.
            bytes.resize(std::min<qint64>(maxBytes + 1, 2 * size + 4096));
        }
        const ssize_t count = ::read(fd, bytes.data() + size, size_t(bytes.size() - size));
        // An interrupted read is retried; any other failure is thrown as CannotOpen, and a count
        // of zero means the end of the file.
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw Error(Error::Kind::CannotOpen, systemReason(errno));
        }
        if (count == 0)
            break;
        size += count;
    }
    checkSize(size, maxBytes);
    // Trims the unused part when the file turned out shorter than its stat size.
    bytes.truncate(size);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const qsizetype slash = target.lastIndexOf('/');
    // The folder holding the target: "." for a bare name and "/" for a file at the root. It is
    // used only to flush the rename to disk at the end.
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);

    // A new file gets owner read and write only; an existing file keeps its permission bits, and a
    // folder at the path is refused before anything is written.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing = {};
    if (::stat(target.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            throw Error(Error::Kind::NotARegularFile, QStringLiteral("To jest folder, nie plik"));
        mode = existing.st_mode & 07777;
    }

    // The temporary file lies in the target's folder, so rename replaces the target in one step.
    // mkostemp fills in the X's and creates the file exclusively.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        throwSystemError(errno);
    bool done = false;
    // Until the rename succeeds, any way out removes the temporary file and leaves the target
    // untouched.
    const auto cleanUp = qScopeGuard([&] {
        if (!done)
            ::unlink(temporary.constData());
    });
    {
        // Closed at the end of this block, which is before the rename, and before cleanUp runs on
        // a throw.
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        for (qsizetype written = 0; written < bytes.size();) {
            const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (count < 0 && errno == EINTR)
                continue;
            // A write that returns zero bytes would repeat for ever, so it is reported as a full
            // disk.
            if (count <= 0)
                throwSystemError(count < 0 ? errno : ENOSPC);
            written += count;
        }
        // Permissions are set and the data flushed before the rename, so the target's name never
        // points at a partly written file.
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
            throwSystemError(errno);
    }
    if (::rename(temporary.constData(), target.constData()) != 0)
        throwSystemError(errno);
    done = true;
    // The new name, too, on the disk.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over, since the file is already in place.
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

// A field is enclosed when it is empty and quoteEmpty is set, when it holds the separator or a
// mark, or when it holds a line break and quoteLineBreaks is set. Marks inside are doubled, so
// with , the field a"b becomes "a""b". Every record ends in CR LF.
void appendRecord(QString &out, const QStringList &fields, const WriteOptions &options)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += options.separator;
        const QString &text = fields.at(i);
        const bool enclosed = (text.isEmpty() && options.quoteEmpty) || text.contains(options.separator) ||
                              text.contains(quote) ||
                              (options.quoteLineBreaks && (text.contains(u'\r') || text.contains(u'\n')));
        if (!enclosed) {
            out += text;
            continue;
        }
        out += quote;
        for (const QChar character : text) {
            out += character;
            if (character == quote)
                out += quote;
        }
        out += quote;
    }
    out += QStringLiteral("\r\n");
}

// Text starting with =, +, - or @ counts as a formula unless it is a plain signed number such as
// -12 or +3,5. A leading = therefore always counts.
bool readAsFormula(QStringView field)
{
    if (field.isEmpty() || !QStringView(u"=+-@").contains(field.front()))
        return false;
    static const QRegularExpression number(QStringLiteral(R"(^[+-]\d+([.,]\d+)?$)"));
    return !number.match(field.toString()).hasMatch();
}

QString sheetField(const QString &text)
{
    if (!readAsFormula(text))
        return text;
    // The text is cut into pieces of at most 255 source units, and each piece becomes a quoted
    // string with its marks doubled, the pieces joined by &. Example: 600 units give pieces of
    // 255, 255 and 90.
    constexpr qsizetype piece = 255;
    QString field = QStringLiteral("=");
    qsizetype from = 0;
    while (from < text.size()) {
        // A surrogate pair is never cut in two.
        qsizetype length = std::min(piece, text.size() - from);
        // Example: in 256 units with a surrogate pair as the 255th and 256th, the first piece is
        // cut to 254 and the second takes the remaining 2.
        if (from + length < text.size() && text.at(from + length - 1).isHighSurrogate())
            --length;
        if (from > 0)
            field += u'&';
        field += quote;
        for (const QChar character : QStringView(text).sliced(from, length)) {
            field += character;
            if (character == quote)
                field += quote;
        }
        field += quote;
        from += length;
    }
    return field;
}

// Undoes sheetField. Only text of the exact shape ="..."&"..." with marks doubled comes back
// joined; anything else is returned unchanged. Example: ="a""b"&"c" gives a"bc.
QString sheetFieldText(const QString &field)
{
    if (!field.startsWith(QLatin1String("=\"")))
        return field;
    QString text;
    // at starts on the first opening mark, just past the =.
    qsizetype at = 1;
    while (true) {
        if (at >= field.size() || field.at(at) != quote)
            return field;
        for (++at;; ++at) {
            if (at >= field.size())
                return field;
            if (field.at(at) != quote) {
                text += field.at(at);
            } else if (at + 1 < field.size() && field.at(at + 1) == quote) {
                text += quote;
                ++at;
            } else {
                break;
            }
        }
        ++at; // past the closing mark
        // The only way to a decoded result is for the field to end right after a closing mark.
        if (at == field.size())
            return text;
        if (field.at(at) != u'&')
            return field;
        ++at;
    }
}

} // namespace Ferolin::TabularText
