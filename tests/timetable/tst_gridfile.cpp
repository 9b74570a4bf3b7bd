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

namespace {

using Rows = QList<QStringList>;

QByteArray utf16le(const QString &text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar unit : text) {
        bytes.append(char(unit.unicode() & 0xFF));
        bytes.append(char(unit.unicode() >> 8));
    }
    return bytes;
}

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
    try {
        action();
    } catch (const GridFileError &error) {
        return {error.kind(), error.message()};
    }
    return {GridFileError::Kind::Empty, QString()};
}

const QStringList heading = {QString(), QStringLiteral("Poniedziałek"), QStringLiteral("Wtorek"),
                             QStringLiteral("Środa"), QStringLiteral("Czwartek"), QStringLiteral("Piątek"),
                             QStringLiteral("Sobota"), QStringLiteral("Niedziela")};

// A text of characters that the format treats specially, for the cycles.
QString randomCellText(QRandomGenerator &random)
{
    static const QString pieces[] = {
        QStringLiteral(","), QStringLiteral("\""), QStringLiteral("\"\""), QStringLiteral(";"),
        QStringLiteral("-"), QStringLiteral("--"), QStringLiteral("\t"), QStringLiteral("|"),
        QStringLiteral(" "), QStringLiteral("ż"), QStringLiteral("Matematyka"), QStringLiteral("\U0001D11E"),
        QStringLiteral("#"), QStringLiteral("&"), QStringLiteral("+"), QStringLiteral("@"), QStringLiteral("*"),
    };
    QString text;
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
    void separatorChoice_data();
    void separatorChoice();
    void emptyFilesLeaveTheGrid_data();
    void emptyFilesLeaveTheGrid();
    void fileErrorsNameThePathAndReason();
    void writingReplacesTheWholeFile();
    void gridsSurviveWriteReadCycles();
    void editorCellsSurviveRepeatedCycles();
    void gridEditsMatchAPlainModel();
    void largeFilesAreRead();
    void keptFuzzerInputsAreRead();
};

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
    QCOMPARE(Ferolin::gridFileBytes(grid), utf16le(field + QStringLiteral(",x,") + field + QStringLiteral("\r\n")));

    TextGrid read;
    Ferolin::readGridBytes(Ferolin::gridFileBytes(grid), read);
    QCOMPARE(read.rows(), Rows({{readBack, QStringLiteral("x"), readBack}}));
}

void TestGridFile::timetableFileIsWrittenExactly()
{
    TextGrid grid = TextGrid::fromRows({heading});
    grid.setRowCount(17);
    grid.setCell(1, 1, QStringLiteral("Matematyka"));

    const QByteArray bytes = Ferolin::gridFileBytes(grid);
    const QString emptyRow = QStringLiteral("\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"");
    QCOMPARE(emptyRow.size(), 23);
    QString expected = QStringLiteral("\"\",Poniedziałek,Wtorek,Środa,Czwartek,Piątek,Sobota,Niedziela\r\n"
                                      "\"\",Matematyka,\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    for (int row = 2; row < 17; ++row)
        expected += emptyRow + QStringLiteral("\r\n");
    QCOMPARE(bytes, utf16le(expected));

    // Read into a grid of 16 rows it has 17; into one of 40, 17 again.
    for (int rows : {16, 40}) {
        TextGrid read(rows, 8);
        Ferolin::readGridBytes(bytes, read);
        QCOMPARE(read, grid);
    }
}

void TestGridFile::readingHandMadeFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("before");
    QTest::addColumn<Rows>("after");

    const Rows none;
    const QStringList polish = {QStringLiteral("Język"), QStringLiteral("Świetlica")};

    QTest::newRow("UTF-16 LE mark") << utf16le(QStringLiteral("Język,Świetlica\r\n")) << none << Rows{polish};
    QTest::newRow("UTF-16 BE mark") << utf16be(QStringLiteral("Język,Świetlica\r\n")) << none << Rows{polish};
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFJ\xC4\x99zyk,\xC5\x9Awietlica\r\n") << none << Rows{polish};
    QTest::newRow("no mark, UTF-8") << QByteArray("J\xC4\x99zyk,\xC5\x9Awietlica\n") << none << Rows{polish};
    QTest::newRow("no mark, Windows-1250")
        << QByteArray("J\xEAzyk,\x8Cwietlica;\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF")
        << none
        << Rows{{QStringLiteral("Język"), QStringLiteral("Świetlica;ąćęłńóśźżĄĆĘŁŃÓŚŹŻ")}};

    QTest::newRow("CR, LF and CR LF; no extra line at the end")
        << QByteArray("a,b\rc,d\ne,f\r\n") << none << Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}};
    QTest::newRow("blank line inside") << QByteArray("a,b\r\n\r\nc,d") << Rows{{"x", "y"}, {"x", "y"}}
                                       << Rows{{"a", "b"}, {"x", "y"}, {"c", "d"}};
    QTest::newRow("only a line break") << QByteArray("\r\n") << Rows{{"x"}} << Rows{{"x"}};
    QTest::newRow("LF CR is two breaks") << QByteArray("a,b\n\rc,d") << none << Rows{{"a", "b"}, {"", ""}, {"c", "d"}};

    QTest::newRow("trailing separator keeps the old last cell")
        << QByteArray("a,b,\r\n") << Rows{{"x", "y", "z"}} << Rows{{"a", "b", "z"}};
    QTest::newRow("remainder loses one mark at each end")
        << QByteArray("a,\"b\"\"\"\r\n") << none << Rows{{"a", "b\""}};
    QTest::newRow("a lone mark as remainder is an empty cell")
        << QByteArray("a,\"\r\n") << Rows{{"x", "y"}} << Rows{{"a", ""}};
    QTest::newRow("unclosed quoted field takes the rest of the line")
        << QByteArray("\"a,b\r\n") << Rows{{"x", "y"}} << Rows{{"a,b", "y"}};
    QTest::newRow("text after a closing mark is dropped")
        << QByteArray("\"a\"xyz,b\r\n") << none << Rows{{"a", "b"}};
    QTest::newRow("even run inside, odd run closes")
        << QByteArray("\"a\"\",\"\"b\",c\r\n") << none << Rows{{"a\",\"b", "c"}};
    QTest::newRow("closing mark at the line's end after an even run")
        << QByteArray("\"a,b\"\"\r\n") << none << Rows{{"a,b"}};
    QTest::newRow("single mark left over is dropped")
        << QByteArray("a\"b,c\"\"\"d\r\n") << none << Rows{{"ab", "c\"d"}};
    QTest::newRow("U+000B is a line break in any field")
        << utf16le(QStringLiteral("a\x0B" "b,c\x0B\r\n")) << none << Rows{{"a\r\nb", "c\r\n"}};
    QTest::newRow("NUL characters are text")
        << QByteArray("a\0b,c\r\n", 7) << none << Rows{{QString::fromLatin1("a\0b", 3), "c"}};

    QTest::newRow("timetable whose first lesson holds a comma and hyphens")
        << utf16le(QStringLiteral("\"\",Poniedziałek,Wtorek\r\n\"\",\"WF, basen\",------------\r\n"))
        << none << Rows{{"", "Poniedziałek", "Wtorek"}, {"", "WF, basen", "------------"}};

    QTest::newRow("fewer fields keep the old cells")
        << QByteArray("a\r\nb,c\r\n") << Rows{{"x", "y", "z"}, {"x", "y", "z"}}
        << Rows{{"a", "y", "z"}, {"b", "c", "z"}};
    QTest::newRow("more fields add columns, empty elsewhere")
        << QByteArray("a,b\r\nc,d,e,f\r\n") << Rows{{"x", "y"}} << Rows{{"a", "b", "", ""}, {"c", "d", "e", "f"}};
    QTest::newRow("rows shrink to the line count")
        << QByteArray("a,b\r\n") << Rows{{"x", "y"}, {"x", "y"}, {"x", "y"}} << Rows{{"a", "b"}};
    QTest::newRow("rows gained start empty")
        << QByteArray("a\r\nb\r\nc\r\n") << Rows{{"x", "y"}} << Rows{{"a", "y"}, {"b", ""}, {"c", ""}};
    QTest::newRow("odd byte count in UTF-16")
        << QByteArray("\xFF\xFE" "a\0,\0b", 7) << none << Rows{{"a", QString(QChar::ReplacementCharacter)}};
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

void TestGridFile::separatorChoice_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("separator");

    QTest::newRow("a comma in the first line") << "a,b" << "x;y;z;;;;;;;;;y-----" << ",";
    QTest::newRow("first pass: equal counts") << "a;b;c" << "d;e;f" << ";";
    QTest::newRow("first pass: even runs do not count") << "a;;b|c" << "d;;e|f" << "|";
    QTest::newRow("first pass: a tie goes to the earlier") << "a|b;c" << "d|e;f" << ";";
    QTest::newRow("second pass: plain counts") << "a;;b" << "c;d;e" << ";";
    QTest::newRow("third pass: the largest count") << "a|b|c" << "d" << "|";
    QTest::newRow("third pass: a tie goes to the earlier") << "a|b#c" << "" << "#";
    QTest::newRow("third pass: commas of the second line") << "a" << "b,c" << ",";
    QTest::newRow("tab") << "a\tb" << "c\td" << "\t";
    QTest::newRow("none") << "a b" << "c d" << "";
}

void TestGridFile::separatorChoice()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, separator);

    const QChar chosen = Ferolin::gridSeparator(first, second);
    QCOMPARE(chosen.isNull() ? QString() : QString(chosen), separator);

    // And the reader splits by it.
    TextGrid grid;
    Ferolin::readGridBytes((first + QStringLiteral("\r\n") + second).toUtf8(), grid);
    const QStringList fields = separator.isEmpty() ? QStringList{first} : first.split(separator);
    QCOMPARE(grid.rows().first().mid(0, fields.size()), fields);
}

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

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("7"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const auto [kind, message] = readError([&] { Ferolin::readGridFile(path, grid); });
    QCOMPARE(kind, GridFileError::Kind::Empty);
    QCOMPARE(message, QStringLiteral("Plik jest pusty"));
    QCOMPARE(grid.rows(), before);
}

void TestGridFile::fileErrorsNameThePathAndReason()
{
    QTemporaryDir folder;
    const TextGrid before = TextGrid::fromRows({{"a", "b"}});

    TextGrid grid = before;
    const QString missing = folder.filePath(QStringLiteral("plany/12"));
    auto [kind, message] = readError([&] { Ferolin::readGridFile(missing, grid); });
    QCOMPARE(kind, GridFileError::Kind::CannotOpen);
    QFile absent(missing);
    QVERIFY(!absent.open(QIODevice::ReadOnly));
    QCOMPARE(message, QStringLiteral("Nie można otworzyć pliku „%1”. %2").arg(missing, absent.errorString()));
    QCOMPARE(grid, before);

    std::tie(kind, message) = readError([&] { Ferolin::writeGridFile(before, missing); });
    QCOMPARE(kind, GridFileError::Kind::CannotCreate);
    QVERIFY2(message.startsWith(QStringLiteral("Nie można utworzyć pliku „%1”. ").arg(missing)), qPrintable(message));
    QVERIFY(message.size() > QStringLiteral("Nie można utworzyć pliku „%1”. ").arg(missing).size());
    QVERIFY(!QFile::exists(missing));
    QVERIFY(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // A folder where the file should be is neither read nor replaced.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("13")));
    const QString folderPath = folder.filePath(QStringLiteral("13"));
    std::tie(kind, message) = readError([&] { Ferolin::readGridFile(folderPath, grid); });
    QCOMPARE(kind, GridFileError::Kind::CannotOpen);
    QCOMPARE(grid, before);
    std::tie(kind, message) = readError([&] { Ferolin::writeGridFile(before, folderPath); });
    QCOMPARE(kind, GridFileError::Kind::CannotCreate);
    QVERIFY(QFileInfo(folderPath).isDir());
}

void TestGridFile::writingReplacesTheWholeFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("5"));
    Ferolin::writeGridFile(TextGrid::fromRows({{"długi tekst", "jeszcze dłuższy tekst"}, {"a", "b"}}), path);
    const TextGrid shorter = TextGrid::fromRows({{"a"}});
    Ferolin::writeGridFile(shorter, path);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), utf16le(QStringLiteral("a\r\n")));
    // No temporary file is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"5"});

    TextGrid read;
    Ferolin::readGridFile(path, read);
    QCOMPARE(read, shorter);
}

void TestGridFile::gridsSurviveWriteReadCycles()
{
    // Whatever the cells hold but line breaks, a grid of two or more columns
    // comes back as it was written, into an empty grid or over another one.
    QRandomGenerator random(20261212);
    for (int round = 0; round < 500; ++round) {
        const int rows = 1 + random.bounded(5);
        const int columns = 2 + random.bounded(8);
        TextGrid grid(rows, columns);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                grid.setCell(row, column, randomCellText(random));

        TextGrid read;
        Ferolin::readGridBytes(Ferolin::gridFileBytes(grid), read);
        QVERIFY2(read == grid, qPrintable(QString::fromUtf8(Ferolin::gridFileBytes(grid))));

        TextGrid over(rows + 3, columns);
        for (int row = 0; row < rows + 3; ++row)
            for (int column = 0; column < columns; ++column)
                over.setCell(row, column, QStringLiteral("stare"));
        Ferolin::readGridBytes(Ferolin::gridFileBytes(grid), over);
        QCOMPARE(over, grid);
    }
}

void TestGridFile::editorCellsSurviveRepeatedCycles()
{
    const QStringList typed = {QStringLiteral("a,b\r\nc"), QStringLiteral("a\nb"), QStringLiteral("x\ry,z"),
                               QStringLiteral("v\x0Bw"), QStringLiteral("\"\r\n\","), QStringLiteral("\n")};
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
            const int rows = random.bounded(int(model.size()) + 3);
            grid.setRowCount(rows);
            model.resize(rows);
            modelResize();
        } else {
            columns = random.bounded(columns + 3);
            grid.setColumnCount(columns);
            modelResize();
        }
        QCOMPARE(grid.rowCount(), int(model.size()));
        QCOMPARE(grid.columnCount(), columns);
        QCOMPARE(grid.rows(), model);
    }
}

void TestGridFile::largeFilesAreRead()
{
    // 50 MB of commas, of line breaks and of one quoted field: a reader that
    // went back over the line per field, or kept an object per cell, would
    // not finish or would run out of memory.
    for (const QByteArray &bytes : {QByteArray(50'000'000, ','), QByteArray(50'000'000, '\n'),
                                    QByteArray("\"a,") + QByteArray(50'000'000, '"')}) {
        TextGrid grid;
        Ferolin::readGridBytes(bytes, grid);
        QVERIFY(grid.rowCount() >= 1);
    }
}

void TestGridFile::keptFuzzerInputsAreRead()
{
    // Each kept input reads into a grid or fails with a GridFileError, and
    // what it gives, without line breaks in its cells, survives a write and a
    // read: the fuzzer's own checks, on inputs that once broke them.
    const QDir corpus(QStringLiteral(GRIDFILE_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        TextGrid grid = TextGrid::fromRows({{"stare", "stare", "stare"}});
        try {
            Ferolin::readGridBytes(file.readAll(), grid);
        } catch (const GridFileError &) {
            continue;
        }
        TextGrid clean(grid.rowCount(), grid.columnCount());
        for (int row = 0; row < grid.rowCount(); ++row)
            for (int column = 0; column < grid.columnCount(); ++column)
                clean.setCell(row, column, Ferolin::singleLineCellText(grid.cell(row, column)));
        TextGrid read;
        Ferolin::readGridBytes(Ferolin::gridFileBytes(clean), read);
        QVERIFY2(read == clean, qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestGridFile)
#include "tst_gridfile.moc"
