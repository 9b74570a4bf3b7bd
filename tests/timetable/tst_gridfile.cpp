// Timetable grid files: exact bytes written, every reading rule on files made
// by hand, the three failures, and grids surviving write/read cycles.

#include "gridfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using Ferolin::GridFileError;
using Ferolin::TextGrid;
using Ferolin::GridClash;
// Lets GridClash serve as a column type of the data-driven merge test.
Q_DECLARE_METATYPE(Ferolin::GridClash)

namespace {

using Rows = QList<QStringList>;

// Builds the bytes the writer is expected to produce: the FF FE mark, then each UTF-16 code unit
// low byte first. A character outside the BMP is two units, and each unit goes out on its own.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar unit : text) {
        bytes.append(char(unit.unicode() & 0xFF));
        bytes.append(char(unit.unicode() >> 8));
    }
    return bytes;
}

// The big-endian counterpart: the FE FF mark, then the high byte of each unit first.
QByteArray utf16be(const QString &text)
{
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar unit : text) {
        bytes.append(char(unit.unicode() >> 8));
        bytes.append(char(unit.unicode() & 0xFF));
    }
    return bytes;
}

// The error kind and message readGridBytes throws; an empty message when none.
std::pair<GridFileError::Kind, QString> readError(const std::function<void()> &action)
{
    // A call that throws nothing is reported as Kind::Empty with an empty message, so a caller
    // that expects no error checks the message rather than the kind.
    try {
        action();
    } catch (const GridFileError &error) {
        return {error.kind(), error.message()};
    }
    return {GridFileError::Kind::Empty, QString()};
}

// The first row of a timetable: an empty corner cell, then the seven day names, eight columns in
// all.
const QStringList heading = {QString(), QStringLiteral("Poniedziałek"), QStringLiteral("Wtorek"),
                             QStringLiteral("Środa"), QStringLiteral("Czwartek"), QStringLiteral("Piątek"),
                             QStringLiteral("Sobota"), QStringLiteral("Niedziela")};

// A text of characters that the format treats specially, for the cycles.
QString randomCellText(QRandomGenerator &random)
{
    // The pieces cover the comma, runs of quote marks, other separators the reader must keep as
    // text, a tab, a Polish letter, and a character outside the BMP that takes a surrogate pair.
    static const QString pieces[] = {
        QStringLiteral(","), QStringLiteral("\""), QStringLiteral("\"\""), QStringLiteral(";"),
        QStringLiteral("-"), QStringLiteral("--"), QStringLiteral("\t"), QStringLiteral("|"),
        QStringLiteral(" "), QStringLiteral("ż"), QStringLiteral("Matematyka"), QStringLiteral("\U0001D11E"),
        QStringLiteral("#"), QStringLiteral("&"), QStringLiteral("+"), QStringLiteral("@"), QStringLiteral("*"),
    };
    QString text;
    // Zero to five pieces, so empty cells come up as well.
    const int length = random.bounded(6);
    for (int i = 0; i < length; ++i)
        text += pieces[random.bounded(int(std::size(pieces)))];
    return text;
}

} // namespace

class TestGridFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cellsBecomeExactFields_data();
    void cellsBecomeExactFields();
    void timetableFileIsWrittenExactly();
    void readingHandMadeFiles_data();
    void readingHandMadeFiles();
    void wellFormedFilesReadWhole_data();
    void wellFormedFilesReadWhole();
    void emptyFilesLeaveTheGrid_data();
    void emptyFilesLeaveTheGrid();
    void fileErrorsNameThePathAndReason();
    void writingReplacesTheWholeFile();
    void gridsSurviveWriteReadCycles();
    void editorCellsSurviveRepeatedCycles();
    void gridEditsMatchAPlainModel();
    void oversizedFilesAreRefused_data();
    void oversizedFilesAreRefused();
    void keptFuzzerInputsAreRead();
    void twoComputersChangesMergeCellByCell_data();
    void twoComputersChangesMergeCellByCell();
};

// Columns: the cell text, the exact field the writer must emit for it, and what a read gives back.
// An empty cell is written as two marks. A comma or a mark forces quoting, with every mark
// doubled.
void TestGridFile::cellsBecomeExactFields_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("empty") << QString() << "\"\"" << QString();
    QTest::newRow("plain") << "Matematyka" << "Matematyka" << "Matematyka";
    QTest::newRow("blanks kept") << " j. polski " << " j. polski " << " j. polski ";
    QTest::newRow("comma") << "WF, basen" << "\"WF, basen\"" << "WF, basen";
    QTest::newRow("quote") << "koło \"Mały\"" << "\"koło \"\"Mały\"\"\"" << "koło \"Mały\"";
    QTest::newRow("only a quote") << "\"" << "\"\"\"\"" << "\"";
    QTest::newRow("quote and comma") << "a,\"b\"" << "\"a,\"\"b\"\"\"" << "a,\"b\"";
    // CR LF inside a cell is written as the single character U+000B inside quotes, and the reader
    // turns it back into CR LF.
    QTest::newRow("CR LF with comma") << "a,b\r\nc" << "\"a,b\x0B" "c\"" << "a,b\r\nc";
    QTest::newRow("Polish letters") << "Zażółć gęślą jaźń" << "Zażółć gęślą jaźń" << "Zażółć gęślą jaźń";
    QTest::newRow("surrogate pair") << "\U0001D11E nuty" << "\U0001D11E nuty" << "\U0001D11E nuty";
    QTest::newRow("other separators") << "a;b|c-d" << "a;b|c-d" << "a;b|c-d";
}

void TestGridFile::cellsBecomeExactFields()
{
    QFETCH(QString, cell);
    QFETCH(QString, field);
    QFETCH(QString, readBack);

    // First and last on its line: the reader takes them by different rules.
    const TextGrid grid = TextGrid::fromRows({{cell, QStringLiteral("x"), cell}});
    // The expected bytes are field, x, field, CR LF in UTF-16 LE after its mark. For example, the
    // cell WF, basen gives "WF, basen",x,"WF, basen" and then CR LF.
    QCOMPARE(Ferolin::gridFileBytes(grid), utf16le(field + QStringLiteral(",x,") + field + QStringLiteral("\r\n")));

    TextGrid read;
    Ferolin::readGridBytes(Ferolin::gridFileBytes(grid), read);
    // The read must give the same text in both the first and the last position of the line.
    QCOMPARE(read.rows(), Rows({{readBack, QStringLiteral("x"), readBack}}));
}

void TestGridFile::timetableFileIsWrittenExactly()
{
    // The heading row grown to 17 rows. Only cell (1,1) is set, so the other cells of rows 1 to 16
    // stay empty.
    TextGrid grid = TextGrid::fromRows({heading});
    grid.setRowCount(17);
    grid.setCell(1, 1, QStringLiteral("Matematyka"));

    const QByteArray bytes = Ferolin::gridFileBytes(grid);
    // Each empty cell is written as two marks, so a row of eight empty cells is 8 × 2 marks plus 7
    // commas, 23 characters.
    const QString emptyRow = QStringLiteral("\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"");
    QCOMPARE(emptyRow.size(), 23);
    QString expected = QStringLiteral("\"\",Poniedziałek,Wtorek,Środa,Czwartek,Piątek,Sobota,Niedziela\r\n"
                                      "\"\",Matematyka,\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    for (int row = 2; row < 17; ++row)
        expected += emptyRow + QStringLiteral("\r\n");
    QCOMPARE(bytes, utf16le(expected));

    // Read into a grid of 16 rows it has 17; into one of 40, 17 again.
    for (int rows : {16, 40}) {
        // Reading sets the row count to the file's 17 lines, whether the grid had fewer rows or
        // more. So the result equals the written grid.
        TextGrid read(rows, 8);
        Ferolin::readGridBytes(bytes, read);
        QCOMPARE(read, grid);
    }
}

// Each row gives raw bytes, the grid before reading and the grid after. The reader writes fields
// from the top left, sets the row count to the line count, and leaves alone old cells past a
// line's last field.
void TestGridFile::readingHandMadeFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("before");
    QTest::addColumn<Rows>("after");

    const Rows none;
    const QStringList polish = {QStringLiteral("Język"), QStringLiteral("Świetlica")};

    // The same two Polish words under each mark the reader recognises, and under none: UTF-8, then
    // a single-byte Windows-1250 file.
    QTest::newRow("UTF-16 LE mark") << utf16le(QStringLiteral("Język,Świetlica\r\n")) << none << Rows{polish};
    QTest::newRow("UTF-16 BE mark") << utf16be(QStringLiteral("Język,Świetlica\r\n")) << none << Rows{polish};
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFJ\xC4\x99zyk,\xC5\x9Awietlica\r\n") << none << Rows{polish};
    QTest::newRow("no mark, UTF-8") << QByteArray("J\xC4\x99zyk,\xC5\x9Awietlica\n") << none << Rows{polish};
    // Here only the comma separates the fields; the semicolon stays as text in the second field.
    QTest::newRow("no mark, Windows-1250")
        << QByteArray("J\xEAzyk,\x8Cwietlica;\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF")
        << none
        << Rows{{QStringLiteral("Język"), QStringLiteral("Świetlica;ąćęłńóśźżĄĆĘŁŃÓŚŹŻ")}};

    // CR, LF and CR LF each end a line, and the last break adds no empty row, so there are three
    // rows.
    QTest::newRow("CR, LF and CR LF; no extra line at the end")
        << QByteArray("a,b\rc,d\ne,f\r\n") << none << Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}};
    // A blank line sets no fields, so the middle row keeps its old x, y while the row count
    // becomes three.
    QTest::newRow("blank line inside") << QByteArray("a,b\r\n\r\nc,d") << Rows{{"x", "y"}, {"x", "y"}}
                                       << Rows{{"a", "b"}, {"x", "y"}, {"c", "d"}};
    // A file of a single break is one line with no fields, so the one old cell stays.
    QTest::newRow("only a line break") << QByteArray("\r\n") << Rows{{"x"}} << Rows{{"x"}};
    // LF followed by CR is two breaks. The empty line between them becomes a new row, which starts
    // with empty cells.
    QTest::newRow("LF CR is two breaks") << QByteArray("a,b\n\rc,d") << none << Rows{{"a", "b"}, {"", ""}, {"c", "d"}};

    // The trailing comma makes a third, empty field that overwrites z; w lies past the line's
    // fields and stays.
    QTest::newRow("trailing separator is an empty last field")
        << QByteArray("a,b,\r\n") << Rows{{"x", "y", "z", "w"}} << Rows{{"a", "b", "", "w"}};
    // The last field, "b""", loses one mark at each end, and its doubled marks become single: the
    // cell is b".
    QTest::newRow("remainder loses one mark at each end")
        << QByteArray("a,\"b\"\"\"\r\n") << none << Rows{{"a", "b\""}};
    // A last field of one mark has nothing left once the end marks go, so the cell is empty.
    QTest::newRow("a lone mark as remainder is an empty cell")
        << QByteArray("a,\"\r\n") << Rows{{"x", "y"}} << Rows{{"a", ""}};
    // An opening mark with no closing one runs to the line's end, commas included. y lies past
    // that field and stays.
    QTest::newRow("unclosed quoted field takes the rest of the line")
        << QByteArray("\"a,b\r\n") << Rows{{"x", "y"}} << Rows{{"a,b", "y"}};
    // Text after the closing mark joins the field, so "a"xyz gives axyz.
    QTest::newRow("text after a closing mark is kept")
        << QByteArray("\"a\"xyz,b\r\n") << none << Rows{{"axyz", "b"}};
    // Inside quotes, an even run of marks is literal, each pair giving one mark, and an odd run
    // closes the field. So "a"",""b" gives a","b, and then c follows.
    QTest::newRow("even run inside, odd run closes")
        << QByteArray("\"a\"\",\"\"b\",c\r\n") << none << Rows{{"a\",\"b", "c"}};
    // At the line's end an even run stays literal, so the whole line is the one cell a,b".
    QTest::newRow("an even run at the line's end does not close")
        << QByteArray("\"a,b\"\"\r\n") << none << Rows{{"a,b\""}};
    // In a field that does not start with a mark, every mark is kept as written.
    QTest::newRow("marks in a bare field are text")
        << QByteArray("a\"b,c\"\"\"d\r\n") << none << Rows{{"a\"b", "c\"\"\"d"}};
    // A line break inside quotes does not end the row; it stays in the cell as CR LF.
    QTest::newRow("a quoted field spans lines")
        << QByteArray("a,\"b\r\nc\",d\r\ne,f,g\r\n") << none << Rows{{"a", "b\r\nc", "d"}, {"e", "f", "g"}};
    // U+000B becomes CR LF in bare fields too, including at a field's end.
    QTest::newRow("U+000B is a line break in any field")
        << utf16le(QStringLiteral("a\x0B" "b,c\x0B\r\n")) << none << Rows{{"a\r\nb", "c\r\n"}};
    // The explicit length keeps the embedded NUL in the byte array, and the reader keeps it as a
    // character of the cell.
    QTest::newRow("NUL characters are text")
        << QByteArray("a\0b,c\r\n", 7) << none << Rows{{QString::fromLatin1("a\0b", 3), "c"}};

    // A quoted comma and a run of hyphens in the second line still split on commas, three fields
    // per row.
    QTest::newRow("timetable whose first lesson holds a comma and hyphens")
        << utf16le(QStringLiteral("\"\",Poniedziałek,Wtorek\r\n\"\",\"WF, basen\",------------\r\n"))
        << none << Rows{{"", "Poniedziałek", "Wtorek"}, {"", "WF, basen", "------------"}};

    // Cells past a line's last field keep their old text.
    QTest::newRow("fewer fields keep the old cells")
        << QByteArray("a\r\nb,c\r\n") << Rows{{"x", "y", "z"}, {"x", "y", "z"}}
        << Rows{{"a", "y", "z"}, {"b", "c", "z"}};
    // A longer line widens every row, and the cells added to the other rows are empty.
    QTest::newRow("more fields add columns, empty elsewhere")
        << QByteArray("a,b\r\nc,d,e,f\r\n") << Rows{{"x", "y"}} << Rows{{"a", "b", "", ""}, {"c", "d", "e", "f"}};
    // Rows past the file's line count are dropped.
    QTest::newRow("rows shrink to the line count")
        << QByteArray("a,b\r\n") << Rows{{"x", "y"}, {"x", "y"}, {"x", "y"}} << Rows{{"a", "b"}};
    // Rows added for extra lines start empty, so rows 2 and 3 get an empty second cell.
    QTest::newRow("rows gained start empty")
        << QByteArray("a\r\nb\r\nc\r\n") << Rows{{"x", "y"}} << Rows{{"a", "y"}, {"b", ""}, {"c", ""}};
    // With an odd UTF-16 byte count, the single trailing byte b becomes U+FFFD.
    QTest::newRow("odd byte count in UTF-16")
        << QByteArray("\xFF\xFE" "a\0,\0b", 7) << none << Rows{{"a", QString(QChar::ReplacementCharacter)}};
    // An unpaired high surrogate is kept as it is, not replaced.
    QTest::newRow("lone surrogate kept")
        << QByteArray("\xFF\xFE" "a\0,\0\x00\xD8", 8) << none << Rows{{"a", QString(QChar(0xD800))}};
}

void TestGridFile::readingHandMadeFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, before);
    QFETCH(Rows, after);

    TextGrid grid = TextGrid::fromRows(before);
    Ferolin::readGridBytes(bytes, grid);
    QCOMPARE(grid.rows(), after);
}

// Spreadsheet exports with semicolon or tab separators, in UTF-8 and UTF-16, and the program's own
// comma layout, all read into a grid of 16 × 8.
void TestGridFile::wellFormedFilesReadWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("rows");

    // 16 lines of 7 cells, the heading holding a comma, as spreadsheets
    // export them with other separators.
    Rows lessons = {{"Lekcja", "Poniedziałek, tydzień A", "Wtorek", "Środa", "Czwartek", "Piątek", "Sobota"}};
    // Rows 1 to 15 hold the lesson number and six subjects. With the heading that makes 16 lines
    // of 7 cells.
    for (int lesson = 1; lesson < 16; ++lesson) {
        QStringList row = {QString::number(lesson)};
        for (int day = 1; day < 7; ++day)
            row << QStringLiteral("Przedmiot %1.%2").arg(lesson).arg(day);
        lessons << row;
    }
    // Each separator yields two data rows: UTF-8 with no mark, and UTF-16 LE with one.
    for (const auto &[name, separator] : {std::pair{"semicolons", u';'}, std::pair{"tabs", u'\t'}}) {
        QString text;
        for (const QStringList &row : lessons)
            text += row.join(separator) + QStringLiteral("\r\n");
        QTest::addRow("%s, a comma in the heading, UTF-8", name) << text.toUtf8() << lessons;
        QTest::addRow("%s, a comma in the heading, UTF-16", name) << utf16le(text) << lessons;
    }

    // The program's own layout, three cells holding line breaks in quotes.
    Rows grid = {heading};
    QString text = QStringLiteral("\"\",Poniedziałek,Wtorek,Środa,Czwartek,Piątek,Sobota,Niedziela\r\n");
    for (int lesson = 1; lesson < 16; ++lesson) {
        // Eight empty cells. Every fifth lesson's second cell holds a comma and a CR LF, so
        // lessons 5, 10 and 15 are written quoted across two physical lines.
        QStringList row(8);
        row[1] = lesson % 5 == 0 ? QStringLiteral("WF,\r\nbasen") : QStringLiteral("Matematyka");
        grid << row;
        text += QStringLiteral("\"\",%1,\"\",\"\",\"\",\"\",\"\",\"\"\r\n")
                    .arg(lesson % 5 == 0 ? QStringLiteral("\"WF,\r\nbasen\"") : QStringLiteral("Matematyka"));
    }
    QTest::newRow("quoted cells spanning lines") << utf16le(text) << grid;
}

void TestGridFile::wellFormedFilesReadWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, rows);

    // The seven-column files leave column 7 as it was, so only the cells named by the expected
    // rows are compared. The row count must come out as the 16 lines.
    TextGrid grid(16, 8);
    Ferolin::readGridBytes(bytes, grid);
    QCOMPARE(grid.rowCount(), 16);
    // Each mismatch adds the bool as 1, so a wrong grid gives a single failure carrying its count.
    int wrong = 0;
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < rows.at(row).size(); ++column)
            wrong += grid.cell(row, column) != rows.at(row).at(column);
    QCOMPARE(wrong, 0);
}

// A file with no bytes, or with only a byte order mark, counts as empty.
void TestGridFile::emptyFilesLeaveTheGrid_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no bytes") << QByteArray();
    QTest::newRow("UTF-16 LE mark only") << QByteArray("\xFF\xFE");
    QTest::newRow("UTF-16 BE mark only") << QByteArray("\xFE\xFF");
    QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF");
}

void TestGridFile::emptyFilesLeaveTheGrid()
{
    QFETCH(QByteArray, bytes);
    const Rows before = {{"a", "b"}, {"c", "d"}};
    TextGrid grid = TextGrid::fromRows(before);

    // The bytes go to a real file so that readGridFile, which has a path to name in its message,
    // is the function under test.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("7"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    // The Polish message names the path, and the grid keeps its cells.
    const auto [kind, message] = readError([&] { Ferolin::readGridFile(path, grid); });
    QCOMPARE(kind, GridFileError::Kind::Empty);
    QCOMPARE(message, QStringLiteral("Plik „%1” jest pusty").arg(path));
    QCOMPARE(grid.rows(), before);
}

// Each failed read or write must report its kind, the path and the system's reason, leave the grid
// as it was, and put nothing on disk.
void TestGridFile::fileErrorsNameThePathAndReason()
{
    QTemporaryDir folder;
    const TextGrid before = TextGrid::fromRows({{"a", "b"}});

    TextGrid grid = before;
    // The folder plany does not exist, so opening for reading and creating for writing both fail.
    const QString missing = folder.filePath(QStringLiteral("plany/12"));
    auto [kind, message] = readError([&] { Ferolin::readGridFile(missing, grid); });
    QCOMPARE(kind, GridFileError::Kind::CannotOpen);
    QCOMPARE(message, QStringLiteral("Nie można otworzyć pliku „%1”. Nie ma takiego pliku ani folderu").arg(missing));
    QCOMPARE(grid, before);

    std::tie(kind, message) = readError([&] { Ferolin::writeGridFile(before, missing); });
    QCOMPARE(kind, GridFileError::Kind::CannotCreate);
    QCOMPARE(message, QStringLiteral("Nie można utworzyć pliku „%1”. Nie ma takiego pliku ani folderu").arg(missing));
    QVERIFY(!QFile::exists(missing));
    // The temporary folder is still empty: the failed write created neither a folder nor a
    // temporary file.
    QVERIFY(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A folder where the file should be is neither read nor replaced.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("13")));
    const QString folderPath = folder.filePath(QStringLiteral("13"));
    // Reading a folder fails as CannotOpen. Writing over it fails as CannotCreate, and the folder
    // stays.
    std::tie(kind, message) = readError([&] { Ferolin::readGridFile(folderPath, grid); });
    QCOMPARE(kind, GridFileError::Kind::CannotOpen);
    QCOMPARE(grid, before);
    std::tie(kind, message) = readError([&] { Ferolin::writeGridFile(before, folderPath); });
    QCOMPARE(kind, GridFileError::Kind::CannotCreate);
    QVERIFY(QFileInfo(folderPath).isDir());
}

// A second, shorter write must leave only the new content, with no tail of the longer file.
void TestGridFile::writingReplacesTheWholeFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("5"));
    Ferolin::writeGridFile(TextGrid::fromRows({{"długi tekst", "jeszcze dłuższy tekst"}, {"a", "b"}}), path);
    const TextGrid shorter = TextGrid::fromRows({{"a"}});
    Ferolin::writeGridFile(shorter, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the mark and a CR LF remain, with nothing of the earlier content.
    QCOMPARE(file.readAll(), utf16le(QStringLiteral("a\r\n")));
    // No temporary file is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"5"});

    TextGrid read;
    Ferolin::readGridFile(path, read);
    QCOMPARE(read, shorter);

    // A grid too large for the reader is not written: the old file stays.
    const TextGrid huge = TextGrid::fromRows({{QString(600 * 1024, u'x')}});
    // 600 × 1024 characters take 1,228,800 bytes in UTF-16, over the 1 MB the message names. So
    // the write is refused before the old file changes.
    const auto [kind, message] = readError([&] { Ferolin::writeGridFile(huge, path); });
    QCOMPARE(kind, GridFileError::Kind::CannotCreate);
    QCOMPARE(message, QStringLiteral("Nie można utworzyć pliku „%1”. Plik jest większy niż 1 MB").arg(path));
    // The file still reads back as the shorter grid.
    Ferolin::readGridFile(path, read);
    QCOMPARE(read, shorter);
}

void TestGridFile::gridsSurviveWriteReadCycles()
{
    // Whatever the cells hold but line breaks, a grid of two or more columns
    // comes back as it was written, into an empty grid or over another one.
    QRandomGenerator random(20261212);
    // A fixed seed draws the same 500 grids on every run, so a failure repeats. Each grid has 1 to
    // 5 rows and 2 to 9 columns.
    for (int round = 0; round < 500; ++round) {
        const int rows = 1 + random.bounded(5);
        const int columns = 2 + random.bounded(8);
        TextGrid grid(rows, columns);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                grid.setCell(row, column, randomCellText(random));

        TextGrid read;
        Ferolin::readGridBytes(Ferolin::gridFileBytes(grid), read);
        // On failure, the written bytes are printed with the message.
        QVERIFY2(read == grid, qPrintable(QString::fromUtf8(Ferolin::gridFileBytes(grid))));

        // The grid read over is three rows taller and as wide, filled with stare. The extra rows
        // must go, and every cell must be overwritten, empty ones included.
        TextGrid over(rows + 3, columns);
        for (int row = 0; row < rows + 3; ++row)
            for (int column = 0; column < columns; ++column)
                over.setCell(row, column, QStringLiteral("stare"));
        Ferolin::readGridBytes(Ferolin::gridFileBytes(grid), over);
        QCOMPARE(over, grid);
    }
}

// Text typed in the editor goes through singleLineCellText, which must leave no CR, LF or U+000B.
// The grid then has to survive three write/read cycles unchanged.
void TestGridFile::editorCellsSurviveRepeatedCycles()
{
    const QStringList typed = {QStringLiteral("a,b\r\nc"), QStringLiteral("a\nb"), QStringLiteral("x\ry,z"),
                               QStringLiteral("v\x0Bw"), QStringLiteral("\"\r\n\","), QStringLiteral("\n")};
    // One column more than there are typed texts, so the last column stays empty.
    TextGrid grid(1, typed.size() + 1);
    for (int column = 0; column < typed.size(); ++column) {
        const QString text = Ferolin::singleLineCellText(typed.at(column));
        QVERIFY(!text.contains(u'\r') && !text.contains(u'\n') && !text.contains(u'\x0B'));
        grid.setCell(0, column, text);
    }
    TextGrid read = grid;
    for (int cycle = 0; cycle < 3; ++cycle)
        Ferolin::readGridBytes(Ferolin::gridFileBytes(read), read);
    QCOMPARE(read, grid);
    // The CR LF pair of the first text comes out as two spaces.
    QCOMPARE(read.cell(0, 0), QStringLiteral("a,b  c"));
}

void TestGridFile::gridEditsMatchAPlainModel()
{
    // The grid keeps its cells packed; every edit must act on a plain list
    // of rows the same way.
    QRandomGenerator random(7);
    TextGrid grid;
    Rows model;
    int columns = 0;
    // Pads or trims every model row to the current column count, as the grid keeps all rows the
    // same width.
    const auto modelResize = [&] {
        for (QStringList &row : model) {
            while (row.size() < columns)
                row.append(QString());
            while (row.size() > columns)
                row.removeLast();
        }
    };
    for (int step = 0; step < 3000; ++step) {
        const int action = random.bounded(10);
        // Seven steps in ten set a cell at a row and column up to one past the end, so setCell may
        // add up to two rows or two columns. The text is 0 to 3 copies of one random letter.
        if (action < 7) {
            const int row = random.bounded(int(model.size()) + 2);
            const int column = random.bounded(columns + 2);
            const QString text = QString(random.bounded(4), QChar(u'a' + random.bounded(26)));
            grid.setCell(row, column, text);
            while (model.size() <= row)
                model.append(QStringList());
            columns = std::max(columns, column + 1);
            modelResize();
            model[row][column] = text;
        } else if (action < 9) {
            // Two steps in ten set the row count to anything from 0 to two more than now; new rows
            // are empty at the current width.
            const int rows = random.bounded(int(model.size()) + 3);
            grid.setRowCount(rows);
            model.resize(rows);
            modelResize();
        } else {
            // One step in ten sets the column count to anything from 0 to two more than now.
            columns = random.bounded(columns + 3);
            grid.setColumnCount(columns);
            modelResize();
        }
        // After every step, the grid's size and every cell must match the model.
        QCOMPARE(grid.rowCount(), int(model.size()));
        QCOMPARE(grid.columnCount(), columns);
        QCOMPARE(grid.rows(), model);
    }
}

void TestGridFile::oversizedFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");

    // What a timetable can be: refused beyond, read fast within (a reader
    // that went back over the line per field would not finish).
    QTest::newRow("50 MB of commas") << QByteArray(50'000'000, ',') << true;
    QTest::newRow("50 MB of line breaks") << QByteArray(50'000'000, '\n') << true;
    QTest::newRow("a megabyte of commas") << QByteArray(1024 * 1024, ',') << true;
    QTest::newRow("a megabyte of line breaks") << QByteArray(1024 * 1024, '\n') << true;
    // The limits are 100 columns and 1000 rows. 99 commas make 100 fields and pass, while 100
    // commas make 101 and are refused. Likewise 1000 line feeds pass and 1001 do not.
    QTest::newRow("100 columns") << QByteArray(99, ',') << false;
    QTest::newRow("101 columns") << QByteArray(100, ',') << true;
    QTest::newRow("1000 rows") << QByteArray(1000, '\n') << false;
    QTest::newRow("1001 rows") << QByteArray(1001, '\n') << true;
    // 1 MiB in total: a,", then marks filling one quoted field. It must be read, not refused, and
    // in reasonable time.
    QTest::newRow("a megabyte less 3 of marks in one field")
        << QByteArray("\"a,") + QByteArray(1024 * 1024 - 3, '"') << false;
}

void TestGridFile::oversizedFilesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);

    const Rows before = {{"a", "b"}};
    TextGrid grid = TextGrid::fromRows(before);
    const auto [kind, message] = readError([&] { Ferolin::readGridBytes(bytes, grid); });
    // Accepted input must throw nothing and leave at least one row.
    if (!refused) {
        QVERIFY(message.isEmpty());
        QVERIFY(grid.rowCount() >= 1);
        return;
    }
    // Refused input throws Kind::Refused with the fixed Polish opening, and the grid stays as it
    // was.
    QCOMPARE(kind, GridFileError::Kind::Refused);
    QVERIFY2(message.startsWith(QStringLiteral("Nie można odczytać planu zajęć z pliku. ")), qPrintable(message));
    QCOMPARE(grid.rows(), before);
}

void TestGridFile::keptFuzzerInputsAreRead()
{
    // Each kept input reads into a grid or fails with a GridFileError, and
    // what it gives, without line breaks in its cells, survives a write and a
    // read: the fuzzer's own checks, on inputs that once broke them.
    const QDir corpus(QStringLiteral(GRIDFILE_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files);
    // An empty corpus folder fails the test rather than passing with nothing checked.
    QVERIFY(!names.isEmpty());
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each input starts from one row of three stare cells.
        TextGrid grid = TextGrid::fromRows({{"stare", "stare", "stare"}});
        try {
            Ferolin::readGridBytes(file.readAll(), grid);
        } catch (const GridFileError &) {
            // A GridFileError is an accepted outcome for an input.
            continue;
        }
        // Line breaks are removed from every cell first, since the cycles are checked only for
        // cells without them.
        TextGrid clean(grid.rowCount(), grid.columnCount());
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int column = 0; column < grid.columnCount(); ++column)
                clean.setCell(row, column, Ferolin::singleLineCellText(grid.cell(row, column)));
        TextGrid read;
        Ferolin::readGridBytes(Ferolin::gridFileBytes(clean), read);
        // A failure names the corpus file.
        QVERIFY2(read == clean, qPrintable(name));
    }
}

// Two computers changed the same timetable: each cell takes the change of the
// side that made one; a cell both changed to different texts keeps mine and
// is named with the other's text.
void TestGridFile::twoComputersChangesMergeCellByCell_data()
{
    QTest::addColumn<Rows>("base");
    QTest::addColumn<Rows>("mine");
    QTest::addColumn<Rows>("theirs");
    QTest::addColumn<Rows>("merged");
    QTest::addColumn<QList<GridClash>>("clashes");
    // base is the common starting grid, and mine and theirs are each side's edit of it. merged and
    // clashes are what mergeGrids must give.
    const Rows base{{"", "Pon", "Wt"}, {"1", "Polski", ""}, {"2", "", ""}};
    QTest::newRow("different cells") << base << Rows{{"", "Pon", "Wt"}, {"1", "Polski", "Fizyka"}, {"2", "", ""}}
                                     << Rows{{"", "Pon", "Wt"}, {"1", "Polski", ""}, {"2", "Chemia", ""}}
                                     << Rows{{"", "Pon", "Wt"}, {"1", "Polski", "Fizyka"}, {"2", "Chemia", ""}}
                                     << QList<GridClash>{};
    QTest::newRow("the same cell to the same text") << base << Rows{{"", "Pon", "Wt"}, {"1", "Muzyka", ""}, {"2", "", ""}}
                                                    << Rows{{"", "Pon", "Wt"}, {"1", "Muzyka", ""}, {"2", "", ""}}
                                                    << Rows{{"", "Pon", "Wt"}, {"1", "Muzyka", ""}, {"2", "", ""}}
                                                    << QList<GridClash>{};
    // Both sides changed (1,1), so mine, Muzyka, stays and a clash records row 1, column 1 with
    // theirs, Plastyka. My Wf at (2,2) passes, because they left that cell alone.
    QTest::newRow("the same cell differently") << base << Rows{{"", "Pon", "Wt"}, {"1", "Muzyka", ""}, {"2", "", "Wf"}}
                                               << Rows{{"", "Pon", "Wt"}, {"1", "Plastyka", ""}, {"2", "", ""}}
                                               << Rows{{"", "Pon", "Wt"}, {"1", "Muzyka", ""}, {"2", "", "Wf"}}
                                               << QList<GridClash>{{1, 1, "Plastyka"}};
    // Emptying a cell counts as a change, so it clashes with theirs like any other text.
    QTest::newRow("a cell emptied here, changed there") << base << Rows{{"", "Pon", "Wt"}, {"1", "", ""}, {"2", "", ""}}
                                                        << Rows{{"", "Pon", "Wt"}, {"1", "Biologia", ""}, {"2", "", ""}}
                                                        << Rows{{"", "Pon", "Wt"}, {"1", "", ""}, {"2", "", ""}}
                                                        << QList<GridClash>{{1, 1, "Biologia"}};
    // Only theirs emptied the cell, so the empty text is taken.
    QTest::newRow("a cell emptied there") << base << base << Rows{{"", "Pon", "Wt"}, {"1", "", ""}, {"2", "", ""}}
                                          << Rows{{"", "Pon", "Wt"}, {"1", "", ""}, {"2", "", ""}}
                                          << QList<GridClash>{};
    // A row that only theirs has is added.
    QTest::newRow("a row more there") << base << base
                                      << Rows{{"", "Pon", "Wt"}, {"1", "Polski", ""}, {"2", "", ""}, {"3", "Religia", ""}}
                                      << Rows{{"", "Pon", "Wt"}, {"1", "Polski", ""}, {"2", "", ""}, {"3", "Religia", ""}}
                                      << QList<GridClash>{};
}

void TestGridFile::twoComputersChangesMergeCellByCell()
{
    QFETCH(Rows, base);
    QFETCH(Rows, mine);
    QFETCH(Rows, theirs);
    QFETCH(Rows, merged);
    QFETCH(QList<GridClash>, clashes);
    const Ferolin::GridMerge merge =
        Ferolin::mergeGrids(TextGrid::fromRows(base), TextGrid::fromRows(mine), TextGrid::fromRows(theirs));
    // Comparing the written bytes checks the merged grid's size and every cell together.
    QCOMPARE(Ferolin::gridFileBytes(merge.merged), Ferolin::gridFileBytes(TextGrid::fromRows(merged)));
    QCOMPARE(merge.clashes, clashes);
}


// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestGridFile)
#include "tst_gridfile.moc"
