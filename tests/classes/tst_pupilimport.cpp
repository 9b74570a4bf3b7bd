// "Importuj uczniów" as the head uses it: a file chosen, its columns proposed
// from the first row, a skipped row shown with its reason, duplicates skipped
// or added as chosen, the pupils and their new class written and on the page
// at once; a row the engine refuses leaving nothing behind; and the pupils
// of a school saved with "Zapisz jako arkusz…" read into an empty
// installation as they were.

#include "datagrid.h"
#include "institutiontypedialog.h"
#include "programhelpers.h"
#include "pupilimportwindow.h"
#include "sheetexport.h"
#include "sqlhelpers.h"
#include "startedprogram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

namespace {

// Tab path that showPage follows to reach the pupils page; every test opens this page before
// pressing the import or export button.
const PagePath pupilsPage = {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage2"}};

// Makes a class the way the program expects to find one: the klasy row with an explicit id,
// sixteen planl rows pointing at it, and one step of gen_klasy_id. The generator step is needed
// because inserting an explicit id does not move the generator, and classes the import creates
// take their ids from it.
void addClass(StartedProgram &program, int id, const QString &symbol)
{
    // The id is given by the caller, so tests can link pupils to it through uczniowie.idu.
    exec(program.db(), "insert into klasy (id, klasa) values (?, ?)", {id, symbol});
    // Sixteen rows per class; previewAndImport checks that a class created by the import gets the
    // same count.
    for (int row = 0; row < 16; ++row)
        exec(program.db(), "insert into planl (idp) values (?)", {id});
    program.scalar(QStringLiteral("select gen_id(gen_klasy_id, 1) from rdb$database"));
}

// Writes the bytes unchanged. No encoding or line-ending conversion is applied, so BOMs, CRLF and
// raw bytes reach the program exactly as written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed when the QFile goes out of scope at return, before the program is started
    // and reads it.
    file.write(bytes);
}

// Queues the click instead of making it now. The modal callback can then return first, and the
// message box that the import opens is met by the next answer in the chain rather than nested
// inside this one.
void clickLater(QPushButton *button)
{
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

// Collects each preview-table row as the text previewRow gives, compared below in the form "file
// row|name|class|note".
QStringList previewRows(const SheetImportWindow *window)
{
    QStringList texts;
    for (int row = 0; row < window->previewTable()->model()->rowCount(); ++row)
        texts << window->previewRow(row);
    return texts;
}

// Pupils as "class|name", sorted by class symbol as text and then by name. The inner join drops
// pupils with no class, such as a leaver. Text sorting puts "10a" before "2a".
QStringList pupils(StartedProgram &program)
{
    return rows(program, "select k.klasa, u.nazwisko from uczniowie u join klasy k on k.id = u.idu "
                         "order by k.klasa, u.nazwisko");
}

// Grids are looked up by object name under AdvOfficePage2. Below, DBAdvGrid8 lists the classes and
// DBAdvGrid2 lists the pupils of the class selected in it.
DataGrid *grid(StartedProgram &program, const char *name)
{
    return program.named("AdvOfficePage2")->findChild<DataGrid *>(name);
}

} // namespace

// Each slot builds its own StartedProgram, so no database state carries over between tests.
class TestPupilImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewAndImport_data();
    void previewAndImport();
    void refusedRowKeepsNothing();
    void unreadableFileOpensNothing();
    void exportedPupilsComeBack();
    void wholeSchoolComesBackInItsClasses();
    void rowsWithoutAClassWaitForOne();
};

// Worked counts for the file below. In skip mode, rows 2 (already stored), 3 (no name) and 6
// (repeats 4) are skipped, leaving 2 added and 1 new class. In add mode, the two duplicates are
// added as well, so only row 3 is skipped and 4 are added.
void TestPupilImport::previewAndImport_data()
{
    QTest::addColumn<bool>("addDuplicates");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("summary");

    QTest::newRow("pomiń") << false << QStringList{"1a|Kos Ala", "1a|Nowak Jan", "3c|Lis Ola"}
                           << "Dodani uczniowie: 2\nDodane klasy: 1\nPominięte wiersze: 3";
    QTest::newRow("dodaj mimo to") << true
                                   << QStringList{"1a|Kos Ala", "1a|Kos Ala", "1a|Nowak Jan", "1a|Nowak Jan", "3c|Lis Ola"}
                                   << "Dodani uczniowie: 4\nDodane klasy: 1\nPominięte wiersze: 1";
}

void TestPupilImport::previewAndImport()
{
    QFETCH(bool, addDuplicates);
    QFETCH(QStringList, stored);
    QFETCH(QString, summary);

    StartedProgram program;
    program.setType(TypeSchool);
    addClass(program, 1, QStringLiteral("1a"));
    // An existing 1a pupil, so that file row 2 is found as already being in that class.
    exec(program.db(), "insert into uczniowie (idu, nazwisko) values (1, 'Nowak Jan')", {});
    QTemporaryDir folder;
    const QString path = folder.filePath("uczniowie.csv");
    // Header row first, with a BOM and CRLF endings. The last row writes "1A", yet the preview
    // shows it as 1a and as a repeat of row 4, so class symbols are matched without regard to
    // case.
    writeFile(path, "\xEF\xBB\xBFNazwisko;Imię;Klasa\r\n"
                    "Nowak;Jan;1a\r\n"
                    ";;1a\r\n"
                    "Kos;Ala;1a\r\n"
                    "Lis;Ola;3c\r\n"
                    "Kos;Ala;1A\r\n");
    program.start();
    showPage(program, pupilsPage);

    QStringList fields;
    QStringList before;
    QStringList after;
    QString planned;
    // Answers are used in the order the modals appear: the file dialog, then the import window,
    // then the final message box.
    program.answers.then(chooseFile(path))
        .then([&](QWidget *modal) {
            auto *window = qobject_cast<PupilImportWindow *>(modal);
            QVERIFY(window);
            QCOMPARE(window->objectName(), "ImportUczniow");
            // The three fields proposed from the header row are read before anything is changed.
            for (int column = 0; column < 3; ++column)
                fields << window->fieldBox(column)->currentText();
            before = previewRows(window);
            // Choosing the duplicate mode recomputes the preview and the summary in place; both
            // are read again afterwards.
            window->findChild<QRadioButton *>(addDuplicates ? "addDuplicatesButton" : "skipDuplicatesButton")->click();
            after = previewRows(window);
            planned = window->findChild<QLabel *>("summaryLabel")->text();
            clickLater(window->findChild<QPushButton *>("importButton"));
        })
        .then(ModalAnswers::pressOkInMessageBox());
    // The click starts the chain. Each QTRY waits until every answer has been used and no modal
    // remains.
    program.named<QPushButton>("importPupilsButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(program.answers.unexpected(), 0);

    QCOMPARE(fields, (QStringList{"Nazwisko", "Imię", "Klasa"}));
    // Preview numbering follows the file, so the first data row is 2 because row 1 is the header.
    QCOMPARE(before, (QStringList{
                         "2|Nowak Jan|1a|pominięty: ten uczeń już jest w tej klasie",
                         "3||1a|pominięty: brak nazwiska i imienia",
                         "4|Kos Ala|1a|",
                         "5|Lis Ola|3c|nowa klasa",
                         "6|Kos Ala|1a|pominięty: powtarza wiersz 4",
                     }));
    if (addDuplicates) {
        // Only the notes of the duplicate rows change; the skipped empty row keeps its reason.
        QCOMPARE(after.at(0), "2|Nowak Jan|1a|duplikat, dodany mimo to");
        QCOMPARE(after.at(4), "6|Kos Ala|1a|duplikat, dodany mimo to");
        QCOMPARE(planned, "Do dodania uczniów: 4 · nowe klasy: 1 · pominięte wiersze: 1 · duplikaty: 2");
    } else {
        // In skip mode, the radio button changes nothing in the preview.
        QCOMPARE(after, before);
        QCOMPARE(planned, "Do dodania uczniów: 2 · nowe klasy: 1 · pominięte wiersze: 3 · duplikaty: 2");
    }
    // Only one message box appears, after the import. The planned summary label and the final
    // report use different wording for the same counts.
    QCOMPARE(program.answers.messageBoxes().size(), 1);
    QCOMPARE(program.answers.messageBoxes().at(0).text, "Import zakończony.\n\n" + summary);
    QCOMPARE(pupils(program), stored);
    // The new class with its timetable rows, as "Dodaj klasę" makes it.
    QCOMPARE(rows(program, "select k.klasa, count(*) from planl p join klasy k on k.id = p.idp group by k.klasa"),
             (QStringList{"1a|16", "3c|16"}));

    // The page shows them at once.
    QCOMPARE(gridTexts(grid(program, "DBAdvGrid8")), (QStringList{"1a", "3c"}));
    // Selecting 1a lists its pupils: Nowak and Kos (2) when skipping, or each of them twice (4)
    // when adding.
    clickRow(grid(program, "DBAdvGrid8"), 0);
    QCOMPARE(gridTexts(grid(program, "DBAdvGrid2")).size(), addDuplicates ? 4 : 2);
    clickRow(grid(program, "DBAdvGrid8"), 1);
    QCOMPARE(gridTexts(grid(program, "DBAdvGrid2")), QStringList{"Lis Ola"});
}

// A trigger rejects "Uczeń 50", which is in the new class 2a. The 49 inserts before it, class 2a
// and its planl rows are all absent afterwards, so the import is checked to commit nothing when
// one row fails.
void TestPupilImport::refusedRowKeepsNothing()
{
    StartedProgram program;
    program.setType(TypeSchool);
    addClass(program, 1, QStringLiteral("1a"));
    exec(program.db(), "create exception uczen_odrzucony 'Odrzucono ucznia'", {});
    exec(program.db(), "create trigger odrzuc_ucznia for uczniowie before insert as begin "
                       "if (new.nazwisko = 'Uczeń 50') then exception uczen_odrzucony; end",
         {});
    QTemporaryDir folder;
    const QString path = folder.filePath("uczniowie.csv");
    // Header with a single name column and LF endings; rows 1 to 30 go to the existing 1a and rows
    // 31 to 60 to 2a, which does not exist yet.
    QByteArray bytes = "Nazwisko i imię;Klasa\n";
    for (int i = 1; i <= 60; ++i)
        bytes += QStringLiteral("Uczeń %1;%2\n").arg(i).arg(i <= 30 ? "1a" : "2a").toUtf8();
    writeFile(path, bytes);
    program.start();
    showPage(program, pupilsPage);

    int planned = 0;
    program.answers.then(chooseFile(path))
        .then([&](QWidget *modal) {
            auto *window = qobject_cast<PupilImportWindow *>(modal);
            QVERIFY(window);
            // All 60 rows are planned; the refusal happens only while writing.
            planned = window->plan().toAdd;
            clickLater(window->findChild<QPushButton *>("importButton"));
        })
        .then(ModalAnswers::pressOkInMessageBox())
        // The window stays for another try.
        .then(ModalAnswers::clickButton("cancelButton"));
    program.named<QPushButton>("importPupilsButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(program.answers.unexpected(), 0);

    QCOMPARE(planned, 60);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].headline, "Nie udało się zaimportować uczniów.");
    // The details carry the database exception's message.
    QVERIFY2(boxes[0].details.contains("Odrzucono ucznia"), qPrintable(boxes[0].details));
    QCOMPARE(rows(program, "select count(*) from uczniowie"), QStringList{"0"});
    QCOMPARE(rows(program, "select id, klasa from klasy"), QStringList{"1|1a"});
    // Still only the sixteen rows made by addClass for 1a; nothing was left for 2a.
    QCOMPARE(rows(program, "select count(*) from planl"), QStringList{"16"});
    QCOMPARE(gridTexts(grid(program, "DBAdvGrid8")), QStringList{"1a"});
}

// Bytes that are not CSV under an .xlsx name. The only modals expected are the file dialog and one
// message box; unexpected() being 0 shows that no import window opened.
void TestPupilImport::unreadableFileOpensNothing()
{
    StartedProgram program;
    program.setType(TypeSchool);
    QTemporaryDir folder;
    const QString path = folder.filePath("dziennik.xlsx");
    writeFile(path, QByteArray("PK\x03\x04\x14\0\x06\0\0\0", 10));
    program.start();
    showPage(program, pupilsPage);

    program.answers.then(chooseFile(path)).then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("importPupilsButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    // The headline quotes the full chosen path.
    QCOMPARE(boxes[0].headline, "Nie można wczytać pliku „" + path + "”.");
    QVERIFY2(boxes[0].details.contains("program wczytuje tylko pliki CSV"), qPrintable(boxes[0].details));
}

// Names containing a semicolon, a comma, quotes and a leading "=" go out through "Zapisz jako
// arkusz…" and come back unchanged.
void TestPupilImport::exportedPupilsComeBack()
{
    QTemporaryDir folder;
    const QStringList symbols{"1a", "2b"};
    QStringList exported;
    {
        StartedProgram program;
        program.setType(TypeSchool);
        addClass(program, 1, symbols[0]);
        addClass(program, 2, symbols[1]);
        for (const auto &[classId, name] : {std::pair{1, "Żółć Łucja"}, std::pair{1, "Nowak; Jan"},
                                            std::pair{1, "Kos \"Kosik\" Ala"}, std::pair{2, "Lis, Ola"},
                                            std::pair{2, "Źdźbło Ścibor"}, std::pair{1, "=1+1"},
                                            std::pair{2, "=SUM(A1) Formuła"}})
            exec(program.db(), "insert into uczniowie (idu, nazwisko) values (?, ?)", {classId, QString::fromUtf8(name)});
        program.start();
        showPage(program, pupilsPage);
        exported = pupils(program);
        // Each class's list saved by "Zapisz jako arkusz…", one file a class.
        for (int row = 0; row < symbols.size(); ++row) {
            // Selecting the class fills DBAdvGrid2 with its pupils, and that grid is what
            // saveAsSheet writes.
            clickRow(grid(program, "DBAdvGrid8"), row);
            saveAsSheet(*grid(program, "DBAdvGrid2"), folder.filePath(symbols[row] + ".csv"));
        }
    }

    StartedProgram program;
    program.setType(TypeSchool);
    program.start();
    showPage(program, pupilsPage);
    // One import per class file. The waits in each pass let that import finish before the next
    // one's answers are queued.
    for (const QString &symbol : symbols) {
        program.answers.then(chooseFile(folder.filePath(symbol + ".csv")))
            .then([&](QWidget *modal) {
                auto *window = qobject_cast<PupilImportWindow *>(modal);
                QVERIFY(window);
                // The list has no class column: its class is typed.
                window->findChild<QComboBox *>("defaultClassBox")->setCurrentText(symbol);
                clickLater(window->findChild<QPushButton *>("importButton"));
            })
            .then(ModalAnswers::pressOkInMessageBox());
        program.named<QPushButton>("importPupilsButton")->click();
        QTRY_COMPARE(program.answers.pending(), 0);
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(pupils(program), exported);
    // Both typed classes exist afterwards, in the grid's own order.
    QCOMPARE(gridTexts(grid(program, "DBAdvGrid8")), symbols);
}

// "Eksportuj wszystkich uczniów" read into an empty installation: every
// pupil in his class again, the classes made, a leaver (in no class) left out.
void TestPupilImport::wholeSchoolComesBackInItsClasses()
{
    // Two classes share the name "Nowak; Jan"; they are different pupils, not duplicates, and both
    // must return.
    QTemporaryDir folder;
    const QString path = folder.filePath("szkola.csv");
    QStringList exported;
    {
        StartedProgram program;
        program.setType(TypeSchool);
        addClass(program, 1, QStringLiteral("10a"));
        addClass(program, 2, QStringLiteral("2b"));
        addClass(program, 3, QStringLiteral("2a"));
        for (const auto &[classId, name] : {std::pair{1, "Żółć Łucja"}, std::pair{2, "Nowak; Jan"},
                                            std::pair{3, "Nowak; Jan"}, std::pair{2, "=1+1"},
                                            std::pair{3, "Kos \"Kosik\" Ala"}, std::pair{1, "Lis, Ola"}})
            exec(program.db(), "insert into uczniowie (idu, nazwisko) values (?, ?)", {classId, QString::fromUtf8(name)});
        // A leaver with no class (idu is not set); pupils() skips him, and he is absent from the
        // exported file.
        exec(program.db(), "insert into uczniowie (nazwisko, absolwent_rok, absolwent_klasa) "
                           "values ('Dawny Daniel', '2024/2025', '8a')",
             {});
        program.start();
        showPage(program, pupilsPage);
        exported = pupils(program);
        // Export shows only the save dialog; no message box is answered or expected.
        program.answers.then(chooseFile(path));
        program.named<QPushButton>("exportAllPupilsButton")->click();
        QTRY_COMPARE(program.answers.pending(), 0);
        QCOMPARE(program.answers.unexpected(), 0);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Split on LF only; trimmed() then removes the CR each line still has.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The classes in the list's order, each with its pupils.
    QCOMPARE(lines.value(0).trimmed(), "\xEF\xBB\xBFUczeń;Klasa");
    QCOMPARE(lines.value(1).trimmed(), "\"Kos \"\"Kosik\"\" Ala\";2a");
    QCOMPARE(lines.value(6).trimmed(), "Żółć Łucja;10a");

    StartedProgram program;
    program.setType(TypeSchool);
    program.start();
    showPage(program, pupilsPage);
    QStringList preview;
    program.answers.then(chooseFile(path))
        .then([&](QWidget *modal) {
            auto *window = qobject_cast<PupilImportWindow *>(modal);
            QVERIFY(window);
            preview = previewRows(window);
            // The classes named in the file are created only with this box checked.
            window->findChild<QCheckBox *>("createClassesBox")->setChecked(true);
            clickLater(window->findChild<QPushButton *>("importButton"));
        })
        .then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("importPupilsButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(program.answers.unexpected(), 0);
    // Six preview rows, one per exported pupil, with no row for the leaver.
    QCOMPARE(preview.size(), 6);
    QCOMPARE(pupils(program), exported);
    // The class grid orders 2a, 2b, 10a, unlike the text order used by pupils().
    QCOMPARE(gridTexts(grid(program, "DBAdvGrid8")), (QStringList{"2a", "2b", "10a"}));
}

void TestPupilImport::rowsWithoutAClassWaitForOne()
{
    StartedProgram program;
    program.setType(TypeSchool);
    addClass(program, 1, QStringLiteral("1a"));
    addClass(program, 2, QStringLiteral("2b"));
    QTemporaryDir folder;
    const QString path = folder.filePath("lista.csv");
    // The row for Lis Ola has an empty class field; the row for Kos Ala names 2b.
    writeFile(path, "Uczeń;Klasa\r\nLis Ola;\r\nKos Ala;2b\r\n");
    program.start();
    showPage(program, pupilsPage);
    clickRow(grid(program, "DBAdvGrid8"), 0); // 1a on show: no class to guess from

    QString offered;
    QStringList waiting;
    QString asked;
    QStringList chosen;
    program.answers.then(chooseFile(path))
        .then([&](QWidget *modal) {
            auto *window = qobject_cast<PupilImportWindow *>(modal);
            QVERIFY(window);
            auto *classBox = window->findChild<QComboBox *>("defaultClassBox");
            // No default class is proposed even though 1a is selected on the page.
            offered = classBox->currentText();
            waiting = previewRows(window);
            asked = window->findChild<QLabel *>("summaryLabel")->text();
            // Setting a class rebuilds the preview, giving the classless row that class and a note
            // saying so.
            classBox->setCurrentText(QStringLiteral("2b"));
            chosen = previewRows(window);
            clickLater(window->findChild<QPushButton *>("importButton"));
        })
        .then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("importPupilsButton")->click();
    QTRY_COMPARE(program.answers.pending(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(program.answers.unexpected(), 0);

    QCOMPARE(offered, QString());
    QCOMPARE(waiting, (QStringList{"2|Lis Ola||pominięty: brak klasy", "3|Kos Ala|2b|"}));
    QVERIFY2(asked.contains("Wiersze bez klasy: 1. Do której klasy dopisać tych uczniów?"), qPrintable(asked));
    QCOMPARE(chosen, (QStringList{"2|Lis Ola|2b|bez klasy w pliku, klasa wybrana powyżej", "3|Kos Ala|2b|"}));
    // Both pupils end up in 2b: one from the file, one from the chosen class.
    QCOMPARE(pupils(program), (QStringList{"2b|Kos Ala", "2b|Lis Ola"}));
}

QTEST_MAIN(TestPupilImport)
#include "tst_pupilimport.moc"
