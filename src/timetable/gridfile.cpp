#include "gridfile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace Ferolin {

namespace {

constexpr QChar quote = u'"';
constexpr QChar comma = u',';
// Stands for CR LF inside a field that holds a comma.
constexpr QChar lineBreakMark = u'\x0B';

// A timetable file is a few kilobytes; anything far beyond is not one, and
// refusing it keeps the reader's memory a small multiple of what it reads.
constexpr qint64 largestFile = 256 * 1024 * 1024;

void appendField(QString &line, const QString &cellText)
{
    QString text = cellText;
    text.replace(quote, QStringLiteral("\"\""));
    if (text.isEmpty()) {
        line += QStringLiteral("\"\"");
    } else if (text.contains(comma)) {
        text.replace(QStringLiteral("\r\n"), QString(lineBreakMark));
        line += quote + text + quote;
    } else if (text.contains(quote)) {
        line += quote + text + quote;
    } else {
        line += text;
    }
}

// Windows-1250, the Polish code page of the desktops such files are typed on,
// from 0x80 on; the few unassigned bytes stand for the control code of their
// own value.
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

// Without a byte-order mark: UTF-8 when the bytes are valid UTF-8 (plain
// ASCII among them), else the Polish Windows code page.
QString decodeUnmarked(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    text = QString(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto code = uchar(byte);
        *out++ = code < 0x80 ? QChar(code) : QChar(windows1250High[code - 0x80]);
    }
    return text;
}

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

// The line from pos, up to CR LF, CR or LF; pos moves past the line break.
QStringView nextLine(QStringView text, qsizetype &pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && text[pos] != u'\r' && text[pos] != u'\n')
        ++pos;
    const QStringView line = text.sliced(start, pos - start);
    if (pos < text.size()) {
        if (text[pos] == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n')
            ++pos;
        ++pos;
    }
    return line;
}

// Adjacent equal candidates form a run; an odd run counts once, an even one
// not at all.
qsizetype countRuns(QStringView line, QChar candidate)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < line.size();) {
        if (line[i] != candidate) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && line[end] == candidate)
            ++end;
        count += (end - i) % 2;
        i = end;
    }
    return count;
}

// A field's text as stored: each pair of quotation marks is one mark (a single
// one left over is dropped) and U+000B is CR LF again.
void appendUnescaped(QString &out, QStringView field)
{
    out.clear();
    for (qsizetype i = 0; i < field.size();) {
        if (field[i] == quote) {
            qsizetype end = i;
            while (end < field.size() && field[end] == quote)
                ++end;
            out.append(QString((end - i) / 2, quote));
            i = end;
        } else if (field[i] == lineBreakMark) {
            out.append(QStringLiteral("\r\n"));
            ++i;
        } else {
            out.append(field[i]);
            ++i;
        }
    }
}

// The closing mark of a quoted field whose text starts at 'start': the first
// mark that ends an odd run of marks and has a character after it, else a mark
// that is the line's last character; -1 when there is none.
qsizetype closingQuote(QStringView line, qsizetype start)
{
    for (qsizetype i = start; i < line.size();) {
        if (line[i] != quote) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && line[end] == quote)
            ++end;
        if ((end - i) % 2 == 1 && end < line.size())
            return end - 1;
        i = end;
    }
    if (line.size() > start && line.back() == quote)
        return line.size() - 1;
    return -1;
}

void readLine(QStringView line, QChar separator, GridBuilder &builder, QString &scratch)
{
    qsizetype pos = 0;
    if (!separator.isNull()) {
        for (qsizetype next = line.indexOf(separator, pos); next >= 0; next = line.indexOf(separator, pos)) {
            QStringView field;
            if (line[pos] == quote) {
                const qsizetype start = pos + 1;
                const qsizetype close = closingQuote(line, start);
                if (close < 0) {
                    // No closing mark: the field takes the rest of the line.
                    field = line.sliced(start);
                    pos = line.size();
                } else {
                    field = line.sliced(start, close - start);
                    // What stands between the closing mark and the separator is dropped.
                    const qsizetype after = line.indexOf(separator, close + 1);
                    pos = after < 0 ? line.size() : after + 1;
                }
            } else {
                field = line.sliced(pos, next - pos);
                pos = next + 1;
            }
            appendUnescaped(scratch, field);
            builder.appendCell(scratch);
        }
    }

    // The remainder is the last field; an empty one leaves its cell as it was.
    QStringView rest = line.sliced(pos);
    if (rest.isEmpty())
        return;
    if (rest.startsWith(quote))
        rest = rest.sliced(1);
    if (rest.endsWith(quote))
        rest.chop(1);
    appendUnescaped(scratch, rest);
    builder.appendCell(scratch);
}

QString fileMessage(const char *format, const QString &path, const QString &reason)
{
    return QString::fromUtf8(format).arg(path, reason);
}

} // namespace

QByteArray gridFileBytes(const TextGrid &grid)
{
    QString text;
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int column = 0; column < grid.columnCount(); ++column) {
            if (column > 0)
                text += comma;
            appendField(text, grid.cell(row, column));
        }
        text += QStringLiteral("\r\n");
    }

    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    *out++ = 0xFF;
    *out++ = 0xFE;
    for (const QChar unit : std::as_const(text)) {
        *out++ = uchar(unit.unicode() & 0xFF);
        *out++ = uchar(unit.unicode() >> 8);
    }
    return bytes;
}

void writeGridFile(const TextGrid &grid, const QString &path)
{
    const QByteArray bytes = gridFileBytes(grid);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw GridFileError(GridFileError::Kind::CannotCreate,
                            fileMessage("Nie można utworzyć pliku „%1”. %2", path, reason));
    }
}

QChar gridSeparator(QStringView firstLine, QStringView secondLine)
{
    // Every file this program writes separates by commas, and its first line
    // (the heading row) holds them. Guessing for such a file could split it by
    // a character that a cell of the second line happens to repeat.
    if (firstLine.contains(comma))
        return comma;

    static constexpr QStringView candidates = u",;#\t|@*-+&";
    const auto count = [](QStringView line, QChar candidate, bool byRuns) {
        return byRuns ? countRuns(line, candidate) : line.count(candidate);
    };

    // First counting runs, then every occurrence: the candidate found equally
    // often, and most often, in both lines.
    for (const bool byRuns : {true, false}) {
        QChar chosen;
        qsizetype best = 0;
        for (const QChar candidate : candidates) {
            const qsizetype first = count(firstLine, candidate, byRuns);
            if (first == count(secondLine, candidate, byRuns) && first > best) {
                best = first;
                chosen = candidate;
            }
        }
        if (!chosen.isNull())
            return chosen;
    }

    // Else the one found most often in either line.
    QChar chosen;
    qsizetype best = 0;
    for (const QChar candidate : candidates) {
        const qsizetype most = std::max(count(firstLine, candidate, false), count(secondLine, candidate, false));
        if (most > best) {
            best = most;
            chosen = candidate;
        }
    }
    return chosen;
}

void readGridBytes(const QByteArray &bytes, TextGrid &grid)
{
    const QString text = decode(bytes);
    if (text.isEmpty())
        throw GridFileError(GridFileError::Kind::Empty, QStringLiteral("Plik jest pusty"));

    qsizetype pos = 0;
    const QStringView firstLine = nextLine(text, pos);
    const QStringView secondLine = pos < text.size() ? nextLine(text, pos) : QStringView();
    const QChar separator = gridSeparator(firstLine, secondLine);

    GridBuilder builder;
    QString scratch;
    int row = 0;
    for (pos = 0; pos < text.size(); ++row) {
        const QStringView line = nextLine(text, pos);
        builder.startRow();
        readLine(line, separator, builder, scratch);
        // Columns the line did not reach keep what the grid held there.
        builder.appendStoredCells(grid, row, builder.cellsInRow());
    }
    grid = builder.finish(grid.columnCount());
}

void readGridFile(const QString &path, TextGrid &grid)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw GridFileError(GridFileError::Kind::CannotOpen,
                            fileMessage("Nie można otworzyć pliku „%1”. %2", path, file.errorString()));
    if (file.size() > largestFile)
        throw GridFileError(GridFileError::Kind::CannotOpen,
                            fileMessage("Nie można otworzyć pliku „%1”. %2", path, QStringLiteral("Plik jest zbyt duży")));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw GridFileError(GridFileError::Kind::CannotOpen,
                            fileMessage("Nie można otworzyć pliku „%1”. %2", path, file.errorString()));
    readGridBytes(bytes, grid);
}

QString singleLineCellText(QString text)
{
    for (QChar &character : text) {
        if (character == u'\r' || character == u'\n' || character == lineBreakMark)
            character = u' ';
    }
    return text;
}

} // namespace Ferolin
