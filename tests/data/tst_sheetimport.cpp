// Pupils and staff read in from CSV files: awkward files split as a
// spreadsheet meant them (byte-order mark, Windows-1250, each separator,
// quoted separators, quotes and line breaks, ragged rows), files that are no
// sheet refused in Polish, the columns proposed from the first row, every
// skipped row with its reason, duplicates against the database (leavers are
// no pupils) and within the file, and the write: all rows or none, a refused
// row or a cancel leaving the database as it was.

#include "connection.h"
#include "connectionrows.h"
#include "dberror.h"
#include "sheetimport.h"
#include "tabulartext.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QFile>
#include <QTest>

using namespace Ferolin;
using namespace Ferolin::SheetImport;

namespace {

// The fields of each row are joined with '|' so that a whole sheet can be compared as one list of
// strings.
QStringList joined(const Sheet &sheet)
{
    QStringList rows;
    for (int row = 0; row < sheet.rowCount(); ++row)
        rows << sheet.row(row).join(QLatin1Char('|'));
    return rows;
}

// Each planned row as "record|name|class|reason", with "+" after the reason
// for a duplicate and "*" for a new class.
QStringList planned(const Plan &plan)
{
    QStringList rows;
    // The record number is filled in first with a numeric arg; the five strings then go in through
    // one multi-argument arg, which fills %2 to %6 in order.
    for (const Row &row : plan.rows)
        rows << QStringLiteral("%1|%2|%3|%4%5%6")
                    .arg(row.record)
                    .arg(row.name, row.classSymbol, row.skipReason, row.duplicate ? QStringLiteral("+") : QString(),
                         row.newClass ? QStringLiteral("*") : QString());
    return rows;
}

// A test installation with a connection to its main database; the tests rely on it starting with
// no classes and no pupils.
struct School
{
    TestInstallation installation;
    // This member is declared after installation, so it is built after it; the constructor body
    // can therefore ask installation for the database file's path.
    Connection db{QStringLiteral("main")};

    School()
    {
        db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
        db.connect();
    }

    void addClass(const QString &symbol)
    {
        // The class key is taken from the same generator that the import uses, so classes added by
        // the import continue the same sequence of IDs.
        const qint64 id = db.nextValue(QStringLiteral("GEN_KLASY_ID"));
        db.execute(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"), {id, symbol});
    }

    QStringList pupils()
    {
        return rows(db, QStringLiteral("select k.klasa, u.nazwisko from uczniowie u join klasy k on k.id = u.idu "
                                       "order by k.klasa, u.nazwisko"));
    }
};

// Only the proposed columns and the header flag are copied over; the tests then change the other
// mapping fields themselves.
Mapping mappingOf(const Sheet &sheet, People people)
{
    const Proposal proposal = propose(sheet, people);
    Mapping mapping;
    mapping.columns = proposal.columns;
    mapping.firstRowIsHeader = proposal.firstRowIsHeader;
    return mapping;
}

QByteArray pupilsFile(int count)
{
    // The file has a header row, then count pupils whose class is 1 + i % 8 followed by "a": i = 1
    // gives 2a, i = 7 gives 8a, i = 8 gives 1a, so the classes cover 1a to 8a.
    QByteArray bytes = "Nazwisko i imię;Klasa\r\n";
    for (int i = 1; i <= count; ++i)
        bytes += QStringLiteral("Uczeń %1;%2a\r\n").arg(i).arg(1 + i % 8).toUtf8();
    return bytes;
}

} // namespace

class TestSheetImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void awkwardFiles_data();
    void awkwardFiles();
    void refusedFiles_data();
    void refusedFiles();
    void proposedColumns_data();
    void proposedColumns();
    void pupilsPlanned();
    void staffPlanned();
    void writtenWholeOrNotAtAll();
    void refusedRowLeavesNothing();
    void cancelKeepsNothing();
    void rowsMarkedForTheUser_data();
    void rowsMarkedForTheUser();
    void exportedFormulasReadBackExactly();
    void largeFileCostsItsTextNotItsCells();
};

void TestSheetImport::awkwardFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("separator");

    // The byte-order mark is dropped from the first field, and the separator is found as ';'.
    QTest::newRow("UTF-8 with its mark, semicolons")
        << QByteArray("\xEF\xBB\xBFNazwisko i imię;Klasa\r\nŻółć Łucja;1a\r\n")
        << QStringList{"Nazwisko i imię|Klasa", "Żółć Łucja|1a"} << ";";
    QTest::newRow("UTF-8 without its mark, commas")
        << QByteArray("Nazwisko,Imię\nŚliwa,Źdźbło\n") << QStringList{"Nazwisko|Imię", "Śliwa|Źdźbło"} << ",";
    // "Żółć Łucja" and "Ścibor" in Windows-1250: not valid UTF-8.
    QTest::newRow("Windows-1250, tabs")
        << QByteArray("Nazwisko i imi\xEA\tKlasa\r\n\xAF\xF3\xB3\xE6 \xA3ucja\t1a\r\n\x8C" "cibor\t2b\r\n")
        << QStringList{"Nazwisko i imię|Klasa", "Żółć Łucja|1a", "Ścibor|2b"} << "\t";
    // Inside quotes the separator and a line break stay part of the field, and a doubled quote
    // reads as a single quote.
    QTest::newRow("quoted separators, quotes and line breaks")
        << QByteArray("Uczeń;Klasa\r\n\"Nowak; Jan\";1a\r\n\"Kos \"\"Kosik\"\" Ala\";1a\r\n\"Lis\r\nOla\";2b\r\n")
        << QStringList{"Uczeń|Klasa", "Nowak; Jan|1a", "Kos \"Kosik\" Ala|1a", "Lis\r\nOla|2b"} << ";";
    // Commas in names of a file split by semicolons, and a row cut short:
    // no separator gives every row one shape.
    QTest::newRow("ragged rows, commas in names")
        << QByteArray("Nazwisko i imię;Klasa;Uwagi\nNowak, Jan;1a;\nKos, Ala;1a\nLis Ola;2b;x;y\n")
        << QStringList{"Nazwisko i imię|Klasa|Uwagi", "Nowak, Jan|1a|", "Kos, Ala|1a", "Lis Ola|2b|x|y"} << ";";
    // A list of one column, as "Zapisz jako arkusz…" saves a class's pupils:
    // a comma in some names splits nothing.
    QTest::newRow("one column, commas in some names")
        << QByteArray("Uczeń\r\nLis, Ola\r\nKos Ala\r\n") << QStringList{"Uczeń", "Lis, Ola", "Kos Ala"} << "";
    // The trailing empty line is kept as a row of one empty field; a file made only of blank lines
    // is refused as empty instead, as the refused files show.
    QTest::newRow("one column, no separator")
        << QByteArray("Nowak Jan\nKos Ala\n\n") << QStringList{"Nowak Jan", "Kos Ala", ""} << "";
    // UTF-16 saved without its mark ("Unicode text" of some spreadsheets):
    // told by its zero bytes, not refused as binary.
    const QString polish = QStringLiteral("Nazwisko i imię\tKlasa\r\nŻółć Łucja\t1a\r\nŚcibor Źdźbło\t2b\r\n");
    // Dropping the first two bytes removes the mark, so the reader has to tell UTF-16 by its zero
    // bytes alone.
    const QByteArray littleEndian = TabularText::encodeUtf16Le(polish).sliced(2);
    QByteArray bigEndian = littleEndian;
    // Swapping each pair of bytes turns the little-endian text into the same text in big-endian
    // order.
    for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2)
        std::swap(bigEndian[i], bigEndian[i + 1]);
    const QStringList polishRows{"Nazwisko i imię|Klasa", "Żółć Łucja|1a", "Ścibor Źdźbło|2b"};
    QTest::newRow("UTF-16 little-endian without its mark") << littleEndian << polishRows << "\t";
    QTest::newRow("UTF-16 big-endian without its mark") << bigEndian << polishRows << "\t";
    // A single field of 10,000 characters is read whole, whereas a row of 10,000 fields is refused
    // in the refused files.
    const QString longName(10000, u'x');
    QTest::newRow("a field of 10,000 characters")
        << (QStringLiteral("Uczeń;Klasa\n%1;1a\n").arg(longName)).toUtf8()
        << QStringList{"Uczeń|Klasa", longName + "|1a"} << ";";
}

void TestSheetImport::awkwardFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(QString, separator);
    const Sheet sheet = readSheet(bytes);
    QCOMPARE(joined(sheet), rows);
    // A one-column file finds no separator at all, and its null separator is compared as an empty
    // string.
    QCOMPARE(sheet.separator.isNull() ? QString() : QString(sheet.separator), separator);
}

void TestSheetImport::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    using Kind = TabularText::Error::Kind;
    QTest::newRow("empty") << QByteArray() << int(Kind::Empty) << "Plik jest pusty.";
    QTest::newRow("blank lines") << QByteArray(" \r\n\t\r\n") << int(Kind::Empty) << "Plik jest pusty.";
    // Each refusal is checked by the error's kind and by its exact Polish reason.
    QTest::newRow("binary") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20) << int(Kind::NotText)
                            << "To nie jest arkusz w formacie CSV: plik zawiera dane binarne.";
    QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << int(Kind::NotText)
                             << "To nie jest arkusz w formacie CSV: plik zawiera dane binarne.";
    QTest::newRow("workbook") << QByteArray("PK\x03\x04\x14\0\x06\0", 8) << int(Kind::NotText)
                              << "To jest skoroszyt (.xlsx, .ods lub .xls), a program wczytuje tylko pliki CSV. "
                                 "Zapisz arkusz w programie kalkulacyjnym jako plik CSV i wczytaj ten plik.";
    // The 10,000 semicolons make 10,001 fields, which is more than 1000; the message counts the
    // header as row 1, so the offending row is row 2.
    QTest::newRow("10,000 fields in a row") << ("Uczeń;Klasa\n" + QByteArray(10000, ';') + "\n") << int(Kind::TooLarge)
                                            << "Wiersz 2 pliku ma więcej niż 1000 pól";
}

void TestSheetImport::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, message);
    try {
        readSheet(bytes);
        QFAIL("the file was read");
    } catch (const TabularText::Error &error) {
        QCOMPARE(int(error.kind()), kind);
        QCOMPARE(error.reason(), message);
    }
}

void TestSheetImport::proposedColumns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("people");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("header");

    // Fields are turned into their names so that a failed comparison shows readable names.
    const auto names = [](std::initializer_list<Field> fields) {
        QStringList result;
        for (Field field : fields)
            result << fieldName(field);
        return result;
    };
    // The header row is recognised despite capitals and a trailing colon, and a column with no
    // matching field ("Lp.") is mapped to Skip.
    QTest::newRow("pupils, names in two columns")
        << QByteArray("Lp.;NAZWISKO;imię:;Klasa\n1;Nowak;Jan;1a\n") << int(People::Pupils)
        << names({Field::Skip, Field::Surname, Field::FirstName, Field::ClassSymbol}) << true;
    QTest::newRow("pupils, one name column, as the list is saved")
        << QByteArray("Uczeń\nNowak Jan\n") << int(People::Pupils) << names({Field::FullName}) << true;
    QTest::newRow("pupils, each field once")
        << QByteArray("Klasa;Nazwisko i imię;Grupa\n1a;Nowak Jan;x\n") << int(People::Pupils)
        << names({Field::ClassSymbol, Field::FullName, Field::Skip}) << true;
    // Without a header the first row is read as data, and the columns are guessed from its
    // content.
    QTest::newRow("pupils, no header")
        << QByteArray("Nowak Jan;1a\nKos Ala;1b\n") << int(People::Pupils)
        << names({Field::FullName, Field::ClassSymbol}) << false;
    // For staff a class column is mapped to Skip because staff have no class field.
    QTest::newRow("staff, no class among its fields")
        << QByteArray("Nazwisko;Imię;Klasa;Stanowisko;Tel.;E-mail;Adres\nA;B;C;D;E;F;G\n") << int(People::Staff)
        << names({Field::Surname, Field::FirstName, Field::Skip, Field::Position, Field::Phone, Field::Email,
                  Field::Address})
        << true;
}

void TestSheetImport::proposedColumns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, people);
    QFETCH(QStringList, fields);
    QFETCH(bool, header);
    // The data column holds People as an int, so it is cast back before the call.
    const Proposal proposal = propose(readSheet(bytes), People(people));
    QStringList names;
    for (Field field : proposal.columns)
        names << fieldName(field);
    QCOMPARE(names, fields);
    QCOMPARE(proposal.firstRowIsHeader, header);
}

void TestSheetImport::pupilsPlanned()
{
    School school;
    school.addClass(QStringLiteral("1a"));
    school.addClass(QStringLiteral("2b"));
    // idu 1 is the key of 1a, the first class added to the fresh school.
    school.db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (1, 'Nowak Jan')"));
    // A leaver of 1a with the same name as a new pupil: no duplicate.
    school.db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko, absolwent_rok, absolwent_klasa) "
                                     "values (null, 'Kos Ala', '2024/2025', '1a')"));
    // The existing people are read after both inserts, so the plan can see Nowak Jan and the
    // leaver Kos Ala.
    const Existing existing = readExisting(school.db, People::Pupils);

    // A row of 10,000 characters.
    const QString tooLong(10000, u'x');
    const Sheet sheet = readSheet(QStringLiteral("Nazwisko;Imię;Klasa\n"
                                                 "nowak ; jan;1A\n"       // in the database: case and spaces aside
                                                 "Kos;Ala;1a\n"           // a leaver's name
                                                 ";;1a\n"                 // no name
                                                 "%1;;1a\n"               // too long
                                                 "Lis;Ola;\n"             // no class: the default one
                                                 "Sowa;Ewa;3c\n"          // unknown class
                                                 "Sowa;Ewa;3C\n"          // and again, in the file
                                                 ";;\n"                   // blank: not a row at all
                                                 "Wilk;Piotr;2b\n")
                                      .arg(tooLong)
                                      .toUtf8());
    Mapping mapping = mappingOf(sheet, People::Pupils);
    mapping.defaultClass = QStringLiteral("2b");
    const Plan skipping = plan(sheet, mapping, existing, People::Pupils);
    QCOMPARE(planned(skipping), (QStringList{
                                    "2|nowak jan|1a|ten uczeń już jest w tej klasie+",
                                    "3|Kos Ala|1a|",
                                    "4||1a|brak nazwiska i imienia",
                                    "5|" + tooLong + "|1a|pole „Nazwisko i imię” ma więcej niż 500 znaków",
                                    "6|Lis Ola|2b|",
                                    "7|Sowa Ewa|3c|*",
                                    "8|Sowa Ewa|3C|powtarza wiersz 7+",
                                    "10|Wilk Piotr|2b|",
                                }));
    // 3c and 3C count as a single new class, kept as first spelled; it is both new and unknown.
    QCOMPARE(skipping.newClasses, QStringList{"3c"});
    QCOMPARE(skipping.unknownClasses, QStringList{"3c"});
    // The rows to add are records 3, 6, 7 and 10; the skipped rows are 2, 4, 5 and 8; the
    // duplicates are 2 and 8.
    QCOMPARE(skipping.toAdd, 4);
    QCOMPARE(skipping.skipped, 4);
    QCOMPARE(skipping.duplicates, 2);

    // "dodaj mimo to", and unknown classes not to be made.
    mapping.addDuplicates = true;
    mapping.createClasses = false;
    // With duplicates allowed, row 2 is added without a reason. With no classes to be made, rows 7
    // and 8 are skipped instead, so toAdd stays 4 (records 2, 3, 6 and 10).
    const Plan adding = plan(sheet, mapping, existing, People::Pupils);
    QCOMPARE(planned(adding).at(0), "2|nowak jan|1a|+");
    QCOMPARE(planned(adding).at(5), "7|Sowa Ewa|3c|nieznana klasa „3c” (nie zostanie utworzona)");
    QCOMPARE(planned(adding).at(6), "8|Sowa Ewa|3C|nieznana klasa „3C” (nie zostanie utworzona)");
    QVERIFY(adding.newClasses.isEmpty());
    QCOMPARE(adding.toAdd, 4);

    // With no default class a row without one is skipped too.
    mapping.defaultClass.clear();
    // Index 4 of the list is record 6, which had taken the default class 2b before the default was
    // cleared.
    QCOMPARE(planned(plan(sheet, mapping, existing, People::Pupils)).at(4), "6|Lis Ola||brak klasy");
}

void TestSheetImport::staffPlanned()
{
    School school;
    school.db.execute(QStringLiteral("insert into pracownicy (nazwisko, imie) values ('Nowak', 'Jan')"));
    const Existing existing = readExisting(school.db, People::Staff);
    const Sheet sheet = readSheet(QStringLiteral("Nazwisko i imię\tStanowisko\tE-mail\n"
                                                 "Nowak Jan\tdyrektor\t\n"
                                                 "Kowalska Anna Maria\tnauczyciel\ta@szkola.pl\n"
                                                 "Kos Ala\t%1\t\n")
                                      .arg(QString(501, u'p'))
                                      .toUtf8());
    // A full name is split so that the first word is the surname and the rest is the first name
    // ("Anna Maria"). The 501-character position is over the 500 limit.
    const Plan staff = plan(sheet, mappingOf(sheet, People::Staff), existing, People::Staff);
    QStringList rows;
    for (const Row &row : staff.rows)
        rows << QStringList{row.name, row.firstName, row.position.left(3), row.email, row.skipReason}.join('|');
    QCOMPARE(rows, (QStringList{"Nowak|Jan|dyr||ten pracownik już jest w bazie",
                                "Kowalska|Anna Maria|nau|a@szkola.pl|",
                                "Kos|Ala|ppp||pole „Stanowisko” ma więcej niż 500 znaków"}));

    const Outcome outcome = write(school.db, staff, existing, People::Staff);
    QCOMPARE(outcome.added, 1);
    QCOMPARE(outcome.skipped, 2);
    // The "-" marks in the expected rows are the columns the import left empty.
    QCOMPARE(::rows(school.db, QStringLiteral("select nazwisko, imie, stanowisko, email, telefon from pracownicy "
                                              "order by nazwisko")),
             (QStringList{"Kowalska|Anna Maria|nauczyciel|a@szkola.pl|-", "Nowak|Jan|-|-|-"}));
}

void TestSheetImport::writtenWholeOrNotAtAll()
{
    School school;
    school.addClass(QStringLiteral("1a"));
    // 4b and 4B name the same new class: a single class is created, and both pupils land in it
    // under the spelling 4b.
    const Sheet sheet = readSheet("Uczeń;Klasa\nNowak Jan;1a\nKos Ala;4b\nLis Ola;4B\n");
    const Existing existing = readExisting(school.db, People::Pupils);
    const Plan pupils = plan(sheet, mappingOf(sheet, People::Pupils), existing, People::Pupils);
    const Outcome outcome = write(school.db, pupils, existing, People::Pupils);
    QCOMPARE(outcome.added, 3);
    QCOMPARE(outcome.classesAdded, 1);
    QCOMPARE(school.pupils(), (QStringList{"1a|Nowak Jan", "4b|Kos Ala", "4b|Lis Ola"}));
    // The new class as the class window makes it: its key from the
    // generator, its timetable rows.
    QCOMPARE(rows(school.db, QStringLiteral("select id, klasa from klasy order by id")), (QStringList{"1|1a", "2|4b"}));
    QCOMPARE(rows(school.db, QStringLiteral("select idp, count(*) from planl group by idp")), QStringList{"2|16"});
    QCOMPARE(school.db.nextValue(QStringLiteral("GEN_KLASY_ID")), 3);

    // Read again, the same file finds every pupil there already.
    const Existing after = readExisting(school.db, People::Pupils);
    const Plan again = plan(sheet, mappingOf(sheet, People::Pupils), after, People::Pupils);
    QCOMPARE(again.toAdd, 0);
    QCOMPARE(again.duplicates, 3);
}

void TestSheetImport::refusedRowLeavesNothing()
{
    School school;
    school.addClass(QStringLiteral("1a"));
    // The engine refuses the 50th pupil, after the new classes and 49 pupils.
    school.db.execute(QStringLiteral("create exception uczen_odrzucony 'Odrzucono ucznia'"));
    // The trigger makes the engine itself refuse one row partway through the write, after earlier
    // inserts have already gone in.
    school.db.execute(QStringLiteral("create trigger odrzuc_ucznia for uczniowie before insert as begin "
                                     "if (new.nazwisko = 'Uczeń 50') then exception uczen_odrzucony; end"));
    const QStringList classesBefore = rows(school.db, QStringLiteral("select id, klasa from klasy"));
    const Sheet sheet = readSheet(pupilsFile(60));
    const Existing existing = readExisting(school.db, People::Pupils);
    const Plan pupils = plan(sheet, mappingOf(sheet, People::Pupils), existing, People::Pupils);
    // Classes 1a to 8a appear in the file and 1a already exists, so 2a to 8a make the 7 new
    // classes.
    QCOMPARE(pupils.newClasses.size(), 7);
    try {
        write(school.db, pupils, existing, People::Pupils);
        QFAIL("the refused row was not reported");
    } catch (const DbError &error) {
        QVERIFY2(error.message().contains("Odrzucono ucznia"), qPrintable(error.message()));
        // Which of the file's rows: "Uczeń 50" stands under the header.
        QVERIFY2(error.message().startsWith("Wiersz 51 pliku: "), qPrintable(error.message()));
    }
    // After the refusal no pupil remains, the classes are as they were before, and no timetable
    // row remains: the pupils, the new classes and their planl rows were all undone together.
    QCOMPARE(rows(school.db, QStringLiteral("select count(*) from uczniowie")), QStringList{"0"});
    QCOMPARE(rows(school.db, QStringLiteral("select id, klasa from klasy")), classesBefore);
    QCOMPARE(rows(school.db, QStringLiteral("select count(*) from planl")), QStringList{"0"});
}

void TestSheetImport::cancelKeepsNothing()
{
    School school;
    // Reading 100,000 pupils plus the header gives 100,001 rows.
    const Sheet sheet = readSheet(pupilsFile(100000));
    QCOMPARE(sheet.rowCount(), 100001);
    const Existing existing = readExisting(school.db, People::Pupils);
    const Plan pupils = plan(sheet, mappingOf(sheet, People::Pupils), existing, People::Pupils);
    QCOMPARE(pupils.toAdd, 100000);
    QList<qsizetype> asked;
    try {
        write(school.db, pupils, existing, People::Pupils, [&](qsizetype done, qsizetype total) {
            asked << done;
            // The callback answers true while fewer than 50,000 rows are done; at 50,000 it
            // answers false, which cancels the write and makes it throw Cancelled, so 50,000 is
            // the last progress recorded.
            return total == 100000 && done < 50000;
        });
        QFAIL("the cancel was not reported");
    } catch (const Cancelled &) {
    }
    QCOMPARE(asked.first(), 0);
    QCOMPARE(asked.last(), 50000);
    // Progress is reported from 0 upwards and never goes back.
    QVERIFY(std::is_sorted(asked.begin(), asked.end()));
    // Nothing of the cancelled write stays, including the classes 1a to 8a, all of which would
    // have been new in this empty school.
    QCOMPARE(rows(school.db, QStringLiteral("select count(*) from uczniowie")), QStringList{"0"});
    QCOMPARE(rows(school.db, QStringLiteral("select count(*) from klasy")), QStringList{"0"});
    QCOMPARE(rows(school.db, QStringLiteral("select count(*) from planl")), QStringList{"0"});
}

void TestSheetImport::rowsMarkedForTheUser_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("defaultClass");
    QTest::addColumn<QStringList>("rows"); // record|name|class|reason, then what the preview marks
    QTest::addColumn<int>("withoutClass");

    // A first name alone is no pupil: with separate columns the surname is
    // needed; with no name at all the reason says so.
    QTest::newRow("first name without a surname")
        << QByteArray("Nazwisko;Imię;Klasa\n;Jan;1a\n;;1a\nNowak;;1a\n") << QString()
        << QStringList{"2||1a|brak nazwiska", "3||1a|brak nazwiska i imienia", "4|Nowak|1a|"} << 0;
    QTest::newRow("first name alone mapped")
        << QByteArray("Imię;Klasa\nJan;1a\n") << QString() << QStringList{"2||1a|brak nazwiska"} << 0;
    // Rows naming no class wait for the user's class, then are marked.
    QTest::newRow("no class, none chosen")
        << QByteArray("Nazwisko i imię;Klasa\nLis Ola;\nKos Ala;1a\n") << QString()
        << QStringList{"2|Lis Ola||brak klasy", "3|Kos Ala|1a|"} << 1;
    // With no class column, both rows take the chosen class and are marked "chosen", yet both are
    // still counted in withoutClass.
    QTest::newRow("no class column, a class chosen")
        << QByteArray("Uczeń\nLis Ola\nKos Ala\n") << QStringLiteral("1a")
        << QStringList{"2|Lis Ola|1a||chosen", "3|Kos Ala|1a||chosen"} << 2;
    // What a spreadsheet would take for a formula, kept and marked.
    QTest::newRow("formula signs")
        << QByteArray("Uczeń;Klasa\n=1+1;1a\n@Kos;1a\n+48 Lis;1a\nNowak-Kos Ala;1a\n-5;1a\n;=2a\n")
        << QString()
        << QStringList{"2|=1+1|1a||formula", "3|@Kos|1a||formula", "4|+48 Lis|1a||formula", "5|Nowak-Kos Ala|1a|",
                       "6|-5|1a|", "7||=2a|brak nazwiska i imienia|formula"}
        << 0;
}

void TestSheetImport::rowsMarkedForTheUser()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, defaultClass);
    QFETCH(QStringList, rows);
    QFETCH(int, withoutClass);

    School school;
    school.addClass(QStringLiteral("1a"));
    const Existing existing = readExisting(school.db, People::Pupils);
    const Sheet sheet = readSheet(bytes);
    Mapping mapping = mappingOf(sheet, People::Pupils);
    mapping.defaultClass = defaultClass;
    const Plan pupils = plan(sheet, mapping, existing, People::Pupils);
    QStringList marked;
    // Each row's marks are appended after the reason, so a row without marks keeps exactly four
    // fields.
    for (const Row &row : pupils.rows) {
        QStringList marks;
        if (row.classChosen)
            marks << QStringLiteral("chosen");
        if (row.formula)
            marks << QStringLiteral("formula");
        marked << QStringList{QString::number(row.record), row.name, row.classSymbol, row.skipReason}.join('|')
                      + (marks.isEmpty() ? QString() : QLatin1Char('|') + marks.join(','));
    }
    QCOMPARE(marked, rows);
    QCOMPARE(pupils.withoutClass, withoutClass);
}

void TestSheetImport::exportedFormulasReadBackExactly()
{
    // As the program saves a list: each field as a spreadsheet must show it.
    const QStringList names{"=1+1", "=SUM(A1) Formuła", "+48 600", "@dom", "=\"x\"", "-", "Nowak; \"Jan\"",
                            "=" + QString(300, u'ż')};
    QString text;
    // The header goes in unescaped; only the names are passed through sheetField.
    TabularText::appendRecord(text, {"Nazwisko i imię", "Klasa"}, {u';'});
    for (const QString &name : names)
        TabularText::appendRecord(text, {TabularText::sheetField(name), "1a"}, {u';'});
    // The text is written with a UTF-8 mark and read back through the same reader that imports
    // files, so each escaped name must come back exactly as it was before escaping.
    const Sheet sheet = readSheet(TabularText::encodeUtf8WithBom(text));
    QStringList read;
    // Reading starts at row 1 to skip the header, and only the name column is compared.
    for (int row = 1; row < sheet.rowCount(); ++row)
        read << sheet.row(row).value(0);
    QCOMPARE(read, names);
}

// The process's resident memory in KiB: now, or at its highest.
qint64 residentKb(const char *field)
{
    // Returns -1 when the status file cannot be opened or the field is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void TestSheetImport::largeFileCostsItsTextNotItsCells()
{
    // 20,000 rows of 1,000 empty fields, as a spreadsheet saves a sheet with
    // one stray cell far to the right: 20 MB of separators, 20 million cells.
    constexpr int rowCount = 20000;
    // The header's one separator plus 998 more make 999 separators, so every row has 1000 fields;
    // about 1000 bytes times 20,000 rows gives the 20 MB.
    QByteArray bytes = "Nazwisko i imię;Klasa" + QByteArray(998, ';') + "\n";
    bytes += QByteArray("Nowak Jan;1a") + QByteArray(998, ';') + "\n";
    const QByteArray empty = QByteArray(999, ';') + "\n";
    // The space is reserved up front so that building the test input does not itself raise the
    // peak measured later.
    bytes.reserve(bytes.size() + empty.size() * rowCount);
    for (int row = 0; row < rowCount; ++row)
        bytes += empty;

    School school;
    const Existing existing = readExisting(school.db, People::Pupils);
    // The highest mark set back to now (Linux: "5" to clear_refs).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Exactly one written byte confirms that the peak was reset; on any other result the
    // measurement would mean nothing, so the test is skipped.
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        QSKIP("the system keeps no resettable peak of resident memory");
    clear.close();
    // The baseline is taken after the School and the existing people are made, so only the reading
    // and the planning count towards the growth.
    const qint64 before = residentKb("VmRSS:");

    const Sheet sheet = readSheet(bytes);
    // The header, the Nowak row and 20,000 empty rows make rowCount + 2 rows; the empty rows are
    // left out of the plan.
    QCOMPARE(sheet.rowCount(), rowCount + 2);
    QCOMPARE(sheet.columns, 1000);
    const Plan pupils = plan(sheet, mappingOf(sheet, People::Pupils), existing, People::Pupils);
    QCOMPARE(planned(pupils), QStringList{"2|Nowak Jan|1a|*"});

    // Its text twice over (UTF-16) and the records' places: tens of MB,
    // where a text for each cell took hundreds.
    const qint64 grownMb = (residentKb("VmHWM:") - before) / 1024;
    // The peak since the reset, less the baseline, converted to MB, must stay under 150.
    QVERIFY2(grownMb < 150, qPrintable(QStringLiteral("%1 MB").arg(grownMb)));
}

QTEST_GUILESS_MAIN(TestSheetImport)
#include "tst_sheetimport.moc"
