// "Importuj pracowników": a tab-separated file in Windows-1250 with one
// column "Nazwisko i imię", its columns proposed, an employee already in the
// register skipped as a duplicate, the rest written and on the page at once.

#include "datagrid.h"
#include "institutiontypedialog.h"
#include "programhelpers.h"
#include "sqlhelpers.h"
#include "staffimportwindow.h"
#include "startedprogram.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

// Checks the staff import end to end through the program's own windows: the file dialog, the
// import window's proposed fields and preview, the closing message box, the register's rows and
// the page's grid.
class TestStaffImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importFromTheWindow();
};

void TestStaffImport::importFromTheWindow()
{
    StartedProgram program;
    program.setType(TypeSchool);
    // The register already holds this employee, so the file's first data row is the one reported
    // as skipped; the row's phone is never set, which the final query shows as "<null>".
    exec(program.db(), "insert into pracownicy (nazwisko, imie, stanowisko) values ('Zając', 'Anna', 'Nauczyciel')", {});
    QTemporaryDir folder;
    const QString path = folder.filePath("kadra.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // "Zając Anna", "Łoś Piotr Paweł", "Świątek Ewa" in Windows-1250.
        file.write("Nazwisko i imi\xEA\tStanowisko\tTelefon\r\n"
                   "Zaj\xB9" "c Anna\tNauczyciel\t\r\n"
                   "\xA3o\x9C Piotr Pawe\xB3\tWo\x9Fny\t600 100 200\r\n"
                   "\x8Cwi\xB9tek Ewa\tSekretarz\t\r\n");
    }
    program.start();
    showPage(program, {{"fdf", "AdvSmoothTabPager12"}, {"AdvOfficePager1", "AdvOfficePage1"}});

    // Filled by the import window's answer while it is open, and compared only after every modal
    // window has closed.
    QStringList fields;
    QStringList preview;
    // The answers go to the modal windows in the order they come up: the file dialog, the import
    // window, then the message box the import shows.
    program.answers
        .then([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            // The path is typed into the dialog's name field, and accept() then takes it as if the
            // user had confirmed.
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(path);
            static_cast<QDialog *>(dialog)->accept();
        })
        .then([&](QWidget *modal) {
            auto *window = qobject_cast<StaffImportWindow *>(modal);
            QVERIFY(window);
            QCOMPARE(window->objectName(), "ImportPracownikow");
            // The file has three columns, so there are three field boxes; each proposes the field
            // named by its header.
            for (int column = 0; column < 3; ++column)
                fields << window->fieldBox(column)->currentText();
            for (int row = 0; row < window->previewTable()->model()->rowCount(); ++row)
                preview << window->previewRow(row);
            // The click is queued, so this answer returns before the import and its message box
            // start.
            QMetaObject::invokeMethod(window->findChild<QPushButton *>("importButton"), &QPushButton::click,
                                      Qt::QueuedConnection);
        })
        .then(ModalAnswers::pressOkInMessageBox());
    program.named<QPushButton>("importStaffButton")->click();
    // All three answers used and no modal window left, with none unexpected, means no other window
    // came up.
    QTRY_COMPARE(program.answers.pending(), 0);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(program.answers.unexpected(), 0);

    QCOMPARE(fields, (QStringList{"Nazwisko i imię", "Stanowisko", "Telefon"}));
    QCOMPARE(preview, (QStringList{
                          "2|Zając|Anna|Nauczyciel||||pominięty: ten pracownik już jest w bazie",
                          "3|Łoś|Piotr Paweł|Woźny|600 100 200|||",
                          "4|Świątek|Ewa|Sekretarz||||",
                      }));
    QCOMPARE(program.answers.messageBoxes().at(0).text,
             "Import zakończony.\n\nDodani pracownicy: 2\nPominięte wiersze: 1");
    // Ordered by rid, the employee already in the register comes first; an empty phone column is
    // stored as null.
    QCOMPARE(rows(program, "select nazwisko, imie, stanowisko, telefon from pracownicy order by rid"),
             (QStringList{"Zając|Anna|Nauczyciel|<null>", "Łoś|Piotr Paweł|Woźny|600 100 200",
                          "Świątek|Ewa|Sekretarz|<null>"}));
    auto *grid = program.named("AdvOfficePage1")->findChild<DataGrid *>("DBAdvGrid1");
    // The grid lists surnames alphabetically, not in rid order, and holds the new rows without the
    // page being opened again.
    QCOMPARE(gridTexts(grid), (QStringList{"Łoś", "Świątek", "Zając"}));
}

QTEST_MAIN(TestStaffImport)
#include "tst_staffimport.moc"
