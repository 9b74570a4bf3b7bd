// Tabular text: the separator that gives every line one shape, quoted fields
// as spreadsheets write them, limits refused before anything is built, files
// that are no regular files refused without waiting, and whole-or-nothing
// writing.

#include "tabulartext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Ferolin;
using Rows = QList<QStringList>;

namespace {

// The kind of error an action throws; the reason in 'reason'.
std::optional<TabularText::Error::Kind> errorOf(const std::function<void()> &action, QString *reason = nullptr)
{
    // Only TabularText::Error is caught; any other exception passes through to the test, and a
    // normal return gives nullopt, so has_value() tells whether the action was refused.
    try {
        action();
    } catch (const TabularText::Error &error) {
        // The reason is written only when an error is caught, so a caller's string stays as it was
        // after a normal return.
        if (reason)
            *reason = error.reason();
        return error.kind();
    }
    return std::nullopt;
}

QString lines(const QStringList &lines)
{
    // Every line, the last included, ends in CR LF, and an empty string in the list gives a blank
    // line: {"a", ""} gives "a\r\n\r\n".
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

class TestTabularText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void separatorGivesEveryLineOneShape_data();
    void separatorGivesEveryLineOneShape();
    void fieldsAsSpreadsheetsWriteThem_data();
    void fieldsAsSpreadsheetsWriteThem();
    void recordsWrittenReadBack();
    void limitsAreRefusedBeforeBuilding_data();
    void limitsAreRefusedBeforeBuilding();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void writingIsWholeOrNothing();
    void formulasWrittenAsText_data();
    void formulasWrittenAsText();
    void textFormulasRead_data();
    void textFormulasRead();
};

void TestTabularText::separatorGivesEveryLineOneShape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator"); // empty: none; "?": refused as ambiguous

    // The quoted empty cells in the first column count as fields, so each line has three
    // comma-separated fields.
    QTest::newRow("comma") << lines({"\"\",Poniedziałek,Wtorek", "\"\",Matematyka,\"\""}) << ",";
    // The heading's single comma is not on the other lines, while each line has three semicolons,
    // so only the semicolon gives every line four fields.
    QTest::newRow("semicolons, a comma in the heading")
        << lines({"Lekcja;Poniedziałek, tydzień A;Wtorek;Środa", "1;Matematyka;Fizyka;Religia",
                  "2;WF;Plastyka;Muzyka"})
        << ";";
    QTest::newRow("tabs, a comma in the heading")
        << lines({"Lekcja\tPoniedziałek, tydzień A\tWtorek", "1\tMatematyka\tFizyka", "2\tWF\tPlastyka"}) << "\t";
    QTest::newRow("semicolons, a comma in one cell")
        << lines({"a;b;c", "d;e,f;g", "h;i;j"}) << ";";
    // Each line has two semicolons and one comma, both the same on every line; the expected choice
    // is still the comma.
    QTest::newRow("commas and semicolons both even: the comma")
        << lines({"a;b,c;d", "e;f,g;h"}) << ",";
    QTest::newRow("semicolons quoted inside a comma file")
        << lines({"\"a;b\",c", "d,\"e;f;g\""}) << ",";
    // The CR LF and the lone LF inside quotes belong to their cells, so each record keeps three
    // fields.
    QTest::newRow("a quoted cell spanning lines")
        << lines({"\"\",Poniedziałek,Wtorek", "\"\",\"WF,\r\nbasen\",Fizyka", "\"\",\"koło\nszachowe\",\"\""})
        << ",";
    // The run of hyphens on one line must not outweigh the comma that gives both lines three
    // fields.
    QTest::newRow("a comma and hyphens in the first lesson")
        << lines({"\"\",Poniedziałek,Wtorek", "\"\",\"WF, basen\",------------"}) << ",";
    // The empty lines parse as rows without fields, which the shape check below skips.
    QTest::newRow("blank lines do not count") << lines({"a;b", "", "c;d", ""}) << ";";
    QTest::newRow("pipes") << lines({"a|b|c", "d|e|f"}) << "|";
    // Lines of one, two and three fields: even uneven, the comma is chosen.
    QTest::newRow("uneven lines, only commas") << lines({"a", "b,c", "d,e,f"}) << ",";
    QTest::newRow("uneven lines, commas and hyphens") << lines({"a,b-c", "d,e,f"}) << ",";
    // Unlike the uneven comma rows above, neither the uneven semicolons nor the hyphens are
    // chosen, so chooseSeparator must throw Ambiguous.
    QTest::newRow("uneven lines, semicolons and hyphens") << lines({"a;b-c", "d;e;f"}) << "?";
    // No candidate separator appears, so the chosen QChar is null.
    QTest::newRow("one field per line") << lines({"Matematyka", "Fizyka"}) << "";
    // A single line without a line break still lets '#' be chosen.
    QTest::newRow("one line") << QStringLiteral("a#b#c") << "#";
}

void TestTabularText::separatorGivesEveryLineOneShape()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);

    // Rows marked "?" only check the refusal and are never parsed.
    if (separator == "?") {
        QCOMPARE(errorOf([&] { TabularText::chooseSeparator(text); }), TabularText::Error::Kind::Ambiguous);
        return;
    }
    const QChar chosen = TabularText::chooseSeparator(text);
    // A null QChar becomes an empty QString, so it matches the empty separator column.
    QCOMPARE(chosen.isNull() ? QString() : QString(chosen), separator);

    // When the lines agree, every non-blank record has as many fields as
    // the first.
    if (QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("uneven")))
        return;
    // parse chooses the separator on its own; uneven rows were left out above because their
    // records cannot share one size.
    const TabularText::Table table = TabularText::parse(text);
    for (const QStringList &row : table.rows) {
        // Blank lines parse as empty rows and are skipped; the first row is not blank in any data
        // row, so it sets the size.
        if (!row.isEmpty())
            QCOMPARE(row.size(), table.rows.first().size());
    }
}

void TestTabularText::fieldsAsSpreadsheetsWriteThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");

    QTest::newRow("bare fields") << "a,b,c\r\n" << Rows{{"a", "b", "c"}};
    // A quoted empty field, a bare one between commas and the one after the trailing comma all
    // become empty strings, four fields in all.
    QTest::newRow("empty fields, quoted or not") << "\"\",,x,\r\n" << Rows{{"", "", "x", ""}};
    QTest::newRow("separator and doubled marks in quotes")
        << "\"a,b\",\"c \"\"d\"\"\"\r\n" << Rows{{"a,b", "c \"d\""}};
    QTest::newRow("line breaks in quotes are text")
        << "\"a\r\nb\",\"c\nd\",\"e\rf\"\r\ng,h,i\r\n" << Rows{{"a\r\nb", "c\nd", "e\rf"}, {"g", "h", "i"}};
    QTest::newRow("CR, LF and CR LF end lines; no record after the last")
        << "a,b\rc,d\ne,f\r\n" << Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}};
    QTest::newRow("no line break at the end") << "a,b\r\nc,d" << Rows{{"a", "b"}, {"c", "d"}};
    // An inner blank line gives an empty QStringList, not a list with one empty field.
    QTest::newRow("a blank line is a row without fields") << "a,b\r\n\r\nc,d\r\n" << Rows{{"a", "b"}, {}, {"c", "d"}};
    // A mark opens quoting only at the start of a field; elsewhere it, doubled or not, is kept as
    // it stands.
    QTest::newRow("marks inside a bare field are text") << "a\"b,c\"\"d\r\n" << Rows{{"a\"b", "c\"\"d"}};
    // The text after the closing mark, up to the separator, is appended bare: the quoted a and "
    // b" join as "a b".
    QTest::newRow("text after the closing mark is kept") << "\"a\" b,c\r\n" << Rows{{"a b", "c"}};
    QTest::newRow("a mark that never closes ends with its line")
        << "\"a,b\r\nc,d\r\n" << Rows{{"a,b"}, {"c", "d"}};
    // Six marks are the opening one, two doubled pairs and the closing one, giving a field of two
    // marks.
    QTest::newRow("a quoted field of marks only") << "\"\"\"\"\"\",x\r\n" << Rows{{"\"\"", "x"}};
    // The length argument keeps the NUL inside the QString, and split must keep it inside the
    // field.
    QTest::newRow("NUL is text") << QString::fromLatin1("a\0b,c", 5) << Rows{{QString::fromLatin1("a\0b", 3), "c"}};
}

void TestTabularText::fieldsAsSpreadsheetsWriteThem()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    // split takes the separator it is given, where parse chooses one.
    QCOMPARE(TabularText::split(text, u',').rows, rows);
}

void TestTabularText::recordsWrittenReadBack()
{
    // Among the fields: an empty one, a separator and a mark inside, line breaks, a lone space, a
    // lone mark and non-ASCII letters.
    const Rows rows = {{"", "a,b", "c\"d"}, {"x\r\ny", "zwykły", " "}, {"\"", "\n", "ż;ź"}};
    // For each separator, parse must find it again in text that appendRecord wrote.
    for (const QChar separator : {u',', u';', u'\t'}) {
        QString text;
        for (const QStringList &row : rows)
            TabularText::appendRecord(text, row, {separator, false, true});
        const TabularText::Table table = TabularText::parse(text);
        QCOMPARE(table.separator, separator);
        QCOMPARE(table.rows, rows);
    }
    // Bare fields stay bare; empty ones are quoted on request.
    QString text;
    TabularText::appendRecord(text, {"a", "", "b c"}, {u',', true, true});
    QCOMPARE(text, QStringLiteral("a,\"\",b c\r\n"));
}

void TestTabularText::limitsAreRefusedBeforeBuilding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");

    // Default limits; the rows just at and just over each limit probe its edge.
    const TabularText::Limits limits;
    // limits.fields - 1 commas on one line make exactly limits.fields fields, still accepted, and
    // one comma more is refused.
    QTest::newRow("fields at the limit") << QString(limits.fields - 1, u',') << false;
    QTest::newRow("one field more") << QString(limits.fields, u',') << true;
    QTest::newRow("a megabyte of commas") << QString(1024 * 1024, u',') << true;
    // limits.rows line breaks make limits.rows blank records, since no record follows the last
    // break; one break more is refused.
    QTest::newRow("rows at the limit") << QString(limits.rows, u'\n') << false;
    QTest::newRow("one row more") << QString(limits.rows + 1, u'\n') << true;
    QTest::newRow("a megabyte of line breaks") << QString(1024 * 1024, u'\n') << true;
    // The million marks pair up as doubled marks, so the field opened before "a," never closes:
    // one field on one line, within both limits, so it must parse.
    QTest::newRow("a megabyte of marks in one field") << QStringLiteral("\"a,") + QString(1024 * 1024, u'"') << false;
}

void TestTabularText::limitsAreRefusedBeforeBuilding()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);

    // Whatever the text, parsing stays a small multiple of it in memory.
    rusage before = {};
    // ru_maxrss is a peak resident size, so the difference grows only if parsing raised the peak.
    getrusage(RUSAGE_SELF, &before);
    QString reason;
    const auto kind = errorOf([&] { TabularText::parse(text); }, &reason);
    rusage after = {};
    getrusage(RUSAGE_SELF, &after);
    QCOMPARE(kind.has_value(), refused);
    if (refused) {
        QCOMPARE(*kind, TabularText::Error::Kind::TooLarge);
        // Every refusal for size must carry the same Polish phrase, whichever limit was crossed.
        QVERIFY2(reason.contains(QStringLiteral("więcej niż")), qPrintable(reason));
    }
    // The bound is 64 * 1024 kilobytes, and it holds for refused texts and for the accepted
    // megabyte of marks alike.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024, "kilobytes grown");
}

void TestTabularText::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error"); // -1: read
    using Kind = TabularText::Error::Kind;
    QTest::newRow("regular file") << "file" << -1;
    // A pipe with no writer would block an ordinary open, so it must be refused as no regular
    // file, at once.
    QTest::newRow("named pipe without a writer") << "fifo" << int(Kind::NotARegularFile);
    // The link is followed to a device, which must be refused rather than read without end.
    QTest::newRow("link to /dev/zero") << "zero" << int(Kind::NotARegularFile);
    QTest::newRow("folder") << "folder" << int(Kind::NotARegularFile);
    QTest::newRow("missing") << "missing" << int(Kind::CannotOpen);
    QTest::newRow("one byte over the limit") << "large" << int(Kind::TooLarge);
    // A 255 MiB sparse file, made by resize alone, must be refused as too large rather than read.
    QTest::newRow("a huge sparse file") << "huge" << int(Kind::TooLarge);
}

void TestTabularText::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(int, error);

    QTemporaryDir folder;
    // Every kind uses the same name, so each row puts a different kind of entry at one path.
    const QString path = folder.filePath(QStringLiteral("12"));
    // The "file" row writes exactly 1024 commas, which must be read, and the "large" row 1025,
    // which must be refused.
    const qint64 limit = 1024;
    if (kind == "file" || kind == "large" || kind == "huge") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "huge")
            QVERIFY(file.resize(255LL * 1024 * 1024));
        else
            file.write(QByteArray(kind == "file" ? limit : limit + 1, ','));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == "folder") {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("12")));
    }

    // Opening a pipe that no one writes to would wait for ever: a hang here
    // ends in the test's timeout.
    QString reason;
    QByteArray bytes;
    const auto thrown = errorOf([&] { bytes = TabularText::readFile(path, limit); }, &reason);
    if (error < 0) {
        QVERIFY(!thrown);
        // At the limit the whole content comes back byte for byte.
        QCOMPARE(bytes, QByteArray(limit, ','));
        return;
    }
    QVERIFY(thrown);
    QCOMPARE(int(*thrown), error);
    QVERIFY(!reason.isEmpty());
    // Polish, whatever the system's language.
    QVERIFY2(!reason.contains(QStringLiteral("No such")) && !reason.contains(QStringLiteral("denied")),
             qPrintable(reason));
}

void TestTabularText::writingIsWholeOrNothing()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("5"));
    // A fixed umask of 022 keeps the outcome the same in any environment; under it, 0600 can only
    // come from writeFile asking for that mode, since a default 0666 would give 0644.
    const mode_t oldMask = ::umask(022);
    TabularText::writeFile(path, "długi tekst, jeszcze dłuższy");
    ::umask(oldMask);
    // New: private to the user.
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    // Only the permission bits are compared; the mask drops the file type from st_mode.
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
    // Replaced: whole, keeping its permissions, nothing left beside it.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    TabularText::writeFile(path, "a");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a"));
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadGroup);
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"5"});

    // A folder that cannot be written: refused, in Polish, the old file kept.
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString reason;
    const auto thrown = errorOf([&] { TabularText::writeFile(path, "b"); }, &reason);
    // Write permission comes back before any check can fail, so QTemporaryDir can still remove the
    // folder.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // root is not held back by the folder's permissions and may succeed, so only other users must
    // see the refusal.
    if (::geteuid() != 0) {
        QCOMPARE(thrown, TabularText::Error::Kind::CannotOpen);
        QCOMPARE(reason, QStringLiteral("Brak uprawnień"));
    }
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // After a refusal the file must still hold "a"; after a success as root it holds "b".
    QCOMPARE(file.readAll(), thrown ? QByteArray("a") : QByteArray("b"));
}

void TestTabularText::formulasWrittenAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field"); // as written; empty: the text itself

    // What a spreadsheet would calculate, or refuse as a broken formula.
    QTest::newRow("a sum") << "=1+1" << "=\"=1+1\"";
    QTest::newRow("a function and a word") << "=SUM(A1) Formuła" << "=\"=SUM(A1) Formuła\"";
    QTest::newRow("a phone number with its plus") << "+48 600 100 200" << "=\"+48 600 100 200\"";
    QTest::newRow("a dash") << "-" << "=\"-\"";
    QTest::newRow("an at sign") << "@Kos" << "=\"@Kos\"";
    // Marks in the text are doubled inside the formula's string.
    QTest::newRow("quotation marks") << "=\"a\"\"b\"" << "=\"=\"\"a\"\"\"\"b\"\"\"";
    QTest::newRow("what the program writes, as a text") << "=\"x\"&\"y\"" << "=\"=\"\"x\"\"&\"\"y\"\"\"";
    // Numbers stay numbers; other texts stand as they are.
    QTest::newRow("a negative amount") << "-12,50" << "";
    QTest::newRow("a signed whole number") << "+5" << "";
    QTest::newRow("a name") << "Nowak-Kos Anna" << "";
    QTest::newRow("empty") << "" << "";
    // Only a sign at the start counts; one further in leaves the text as it is.
    QTest::newRow("a formula sign inside") << "Kos =1+1" << "";
    // A spreadsheet takes at most 255 characters in one quoted text.
    const QString pieces = "=" + QString(599, u'x');
    QTest::newRow("600 characters")
        << pieces << "=\"" + pieces.left(255) + "\"&\"" + pieces.mid(255, 255) + "\"&\"" + pieces.mid(510) + "\"";
    // An emoji across the cut stays whole, in the second piece.
    const QString emoji = "=" + QString(253, u'x') + QString::fromUtf8("\U0001F600") + "y";
    QTest::newRow("an emoji at the cut") << emoji << "=\"" + emoji.left(254) + "\"&\"" + emoji.mid(254) + "\"";
}

void TestTabularText::formulasWrittenAsText()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    if (field.isEmpty())
        field = text;
    QCOMPARE(TabularText::sheetField(text), field);
    // readAsFormula is true exactly for the texts that sheetField rewrites.
    QCOMPARE(TabularText::readAsFormula(text), field != text);
    // Read back, the text comes out as it went in, through a whole file too.
    QCOMPARE(TabularText::sheetFieldText(field), text);
    QString file;
    // appendRecord quotes the formula's marks once more, and split and sheetFieldText must undo
    // both layers.
    TabularText::appendRecord(file, {TabularText::sheetField(text), QStringLiteral("1a")}, {u';'});
    const TabularText::Table table = TabularText::split(file, u';');
    // value(0) gives an empty list or string instead of failing when the split yields no rows.
    QCOMPARE(TabularText::sheetFieldText(table.rows.value(0).value(0)), text);
}

void TestTabularText::textFormulasRead_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    // A spreadsheet shows these as the texts they quote.
    QTest::newRow("leading zeros kept by a spreadsheet") << "=\"00123\"" << "00123";
    // Pieces joined with & are concatenated.
    QTest::newRow("two pieces") << "=\"Nowak \"&\"Jan\"" << "Nowak Jan";
    QTest::newRow("an empty text") << "=\"\"" << "";
    // Anything else is no text of a spreadsheet's: it stands as it is.
    QTest::newRow("a reference") << "=A1" << "=A1";
    QTest::newRow("a text and a reference") << "=\"a\"&B1" << "=\"a\"&B1";
    // An unclosed string, characters after it or a trailing & leave the whole field as it is, not
    // a partial text.
    QTest::newRow("never closed") << "=\"abc" << "=\"abc";
    QTest::newRow("something after the text") << "=\"a\"x" << "=\"a\"x";
    QTest::newRow("a join at the end") << "=\"a\"&" << "=\"a\"&";
}

void TestTabularText::textFormulasRead()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QCOMPARE(TabularText::sheetFieldText(field), text);
}

QTEST_GUILESS_MAIN(TestTabularText)
#include "tst_tabulartext.moc"
