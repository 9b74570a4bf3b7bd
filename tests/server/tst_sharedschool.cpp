// Two computers of one school on one server: each class's timetable lives in
// the database, byte for byte as its file would be, and a save over another
// computer's is told instead of made; the school's settings are the same on
// both, while each computer keeps its own.

#include "backupsettings.h"
#include "changenotifier.h"
#include "classtimetable.h"
#include "datamodule.h"
#include "gridfile.h"
#include "loansettings.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "timetablegrid.h"
#include "timetablewindow.h"
#include "windows.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace Ferolin;

namespace {


// The windows a page or window of the test reaches: one computer's.
struct Desk : Windows
{
    QString folder;
    QString programFolder() const override { return folder; }
};

// One computer: its own data module logged in to the shared databases, and
// the timetable as its window edits it.
struct Computer
{
    std::unique_ptr<DataModule> module;
    DataModule &ndb;
    Desk desk;
    ClassTimetable timetable;

    Computer(const ServerInstallation &installation, const QString &folder)
        : Computer(installation, folder, installation.login())
    {}
    Computer(const ServerInstallation &installation, const QString &folder, const ServerLogin &login)
        : module(openedDataModule(installation, login))
        , ndb(*module)
        , timetable(ndb, folder)
    {
        desk.folder = folder;
        desk.ndb = module.get();
    }
    explicit Computer(const ServerInstallation &installation)
        : Computer(installation, installation.folder())
    {}

    // Loads class id (made current) as the window does.
    void show(int id)
    {
        QVERIFY(ndb.tklasy->locate(QStringLiteral("ID"), id) >= 0);
        timetable.load();
        QCOMPARE(timetable.classId().toInt(), id);
    }
};

// A class as "Dodaj klasę" leaves it: its 16 placeholder rows.
void addClass(DataModule &ndb, int id, const QString &symbol)
{
    ndb.ZConnection1->execute(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"), {id, symbol});
    for (int row = 0; row < 16; ++row)
        ndb.ZConnection1->execute(QStringLiteral("insert into planl (idp) values (?)"), {id});
    ndb.tklasy->refresh();
}

// What the plan database holds for the class: the bytes and the version.
std::pair<QByteArray, int> stored(DataModule &ndb, int classId)
{
    std::pair<QByteArray, int> row{{}, 0};
    ndb.ZConnection2->run(QStringLiteral("select tresc, wersja from plany_pliki where idklasy = ?"), {classId},
                          [&](QSqlQuery &query) {
                              if (query.next())
                                  row = {query.value(0).toByteArray(), query.value(1).toInt()};
                          });
    return row;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

GridFileError::Kind failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const GridFileError &error) {
        return error.kind();
    }
    return GridFileError::Kind(-1);
}

// The timetable window of a computer, shown beside the test, not modally.
struct Window
{
    explicit Window(Computer &computer)
        : window(computer.desk)
        , grid(window.timetableGrid())
        , model(grid->model())
    {
        QVERIFY(computer.ndb.tklasy->locate(QStringLiteral("ID"), 1) >= 0);
        window.show();
        // Focus and activation come as events: an editor opened before
        // them could be closed by them.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    QString cell(int lesson, int day) const { return model->index(lesson - 1, day - 1).data().toString(); }

    QComboBox *editCell(int lesson, int day)
    {
        const QModelIndex index = model->index(lesson - 1, day - 1);
        grid->setCurrentIndex(index);
        grid->edit(index);
        return static_cast<SubjectDelegate *>(grid->itemDelegate())->openEditor();
    }

    TimetableWindow window;
    TimetableView *grid;
    QAbstractItemModel *model;
};

} // namespace

class TestSharedSchool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timetableIsKeptInTheDatabaseAsItsFile();
    void timetableAndHoursAreSavedTogether();
    void secondSaveIsToldAndKeepsWhatWasTyped_data();
    void secondSaveIsToldAndKeepsWhatWasTyped();
    void openWindowFollowsTheOtherComputer();
    void windowAsksAboutAConflict_data();
    void windowAsksAboutAConflict();
    void differentCellsAreMergedWithoutAQuestion();
    void fileExportAndImportOnAServer();
    void schoolSettingsAreSharedComputerSettingsStayLocal();
};

void TestSharedSchool::timetableIsKeptInTheDatabaseAsItsFile()
{
    ServerInstallation installation;
    Computer secretary(installation);
    addClass(secretary.ndb, 1, QStringLiteral("1a"));
    secretary.show(1);
    // The cells that the file format treats apart: a comma, quotation marks,
    // Polish letters.
    QVERIFY(secretary.timetable.setCell(1, 1, QStringLiteral("Język polski")));
    QVERIFY(secretary.timetable.setCell(2, 3, QStringLiteral("Fizyka, chemia")));
    QVERIFY(secretary.timetable.setCell(16, 7, QStringLiteral("Kółko \"Młody technik\"")));
    secretary.timetable.save();
    QVERIFY(!secretary.timetable.hasUnsavedChanges());

    // Byte for byte what the class's file would hold.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("1"));
    writeGridFile(secretary.timetable.grid(), file);
    const auto [bytes, version] = stored(secretary.ndb, 1);
    QCOMPARE(version, 1);
    QCOMPARE(bytes, fileBytes(file));
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    // Nothing in the installation folder: the other computers could not see it.
    QVERIFY(QDir(installation.folder() + QStringLiteral("plany")).isEmpty());

    // Another computer shows the same timetable.
    Computer head(installation);
    head.show(1);
    QCOMPARE(head.timetable.grid(), secretary.timetable.grid());
    QCOMPARE(head.timetable.grid().cell(2, 3), QStringLiteral("Fizyka, chemia"));

    // Without its row the class shows its placeholder rows again.
    head.ndb.ZConnection2->execute(QStringLiteral("delete from plany_pliki where idklasy = ?"), {1});
    head.show(1);
    QCOMPARE(head.timetable.grid().cell(1, 1), QString());
}

// The start hours typed for the class go with its timetable, or neither.
void TestSharedSchool::timetableAndHoursAreSavedTogether()
{
    ServerInstallation installation;
    Computer head(installation);
    addClass(head.ndb, 1, QStringLiteral("1a"));
    head.show(1);
    head.ndb.tgodz->edit();
    head.ndb.tgodz->setValue(QStringLiteral("PON"), QStringLiteral("7:10"));
    head.timetable.setCell(1, 1, QStringLiteral("Matematyka"));

    // The hours refused: the timetable is not written either, and both are
    // kept as typed.
    // Made by the server's administrator: no school role changes the schema.
    const auto admin = installation.administration(installation.location().planDatabase());
    admin->execute(QStringLiteral("create exception e_godziny 'Godziny zablokowane'"));
    admin->execute(QStringLiteral("create trigger t_godziny for godziny before update as "
                                  "begin exception e_godziny; end"));
    QCOMPARE(failureOf([&] { head.timetable.save(); }), GridFileError::Kind::CannotCreate);
    QCOMPARE(stored(head.ndb, 1).second, 0);
    QVERIFY(head.timetable.hasUnsavedChanges());
    QCOMPARE(head.ndb.tgodz->state(), DataSet::State::Edit);
    QCOMPARE(head.ndb.tgodz->value(QStringLiteral("PON")).toString(), QStringLiteral("7:10"));

    admin->execute(QStringLiteral("drop trigger t_godziny"));
    head.timetable.save();
    QCOMPARE(stored(head.ndb, 1).second, 1);
    QCOMPARE(head.ndb.tgodz->state(), DataSet::State::Browse);
    QString hour;
    head.ndb.ZConnection2->run(QStringLiteral("select pon from godziny where id = 1"), {},
                               [&](QSqlQuery &query) { hour = query.next() ? query.value(0).toString() : QString(); });
    QCOMPARE(hour, QStringLiteral("7:10"));
}

void TestSharedSchool::secondSaveIsToldAndKeepsWhatWasTyped_data()
{
    QTest::addColumn<bool>("storedBefore"); // the class had a timetable when both read it
    QTest::addColumn<bool>("keepMine");
    QTest::newRow("new timetable, saved over knowingly") << false << true;
    QTest::newRow("new timetable, the stored one read") << false << false;
    QTest::newRow("stored timetable, saved over knowingly") << true << true;
    QTest::newRow("stored timetable, the stored one read") << true << false;
}

void TestSharedSchool::secondSaveIsToldAndKeepsWhatWasTyped()
{
    QFETCH(bool, storedBefore);
    QFETCH(bool, keepMine);
    ServerInstallation installation;
    const ServerLogin clerk = installation.addUser(Role::Sekretariat, QStringLiteral("sek"));
    Computer secretary(installation, installation.folder(), clerk);
    Computer head(installation);
    addClass(secretary.ndb, 1, QStringLiteral("1a"));
    if (storedBefore) {
        secretary.show(1);
        secretary.timetable.setCell(5, 5, QStringLiteral("Religia"));
        secretary.timetable.save();
    }
    head.ndb.tklasy->refresh();
    secretary.show(1);
    head.show(1);

    secretary.timetable.setCell(1, 1, QStringLiteral("Fizyka"));
    secretary.timetable.setCell(4, 4, QStringLiteral("Muzyka"));
    secretary.timetable.save();
    const QByteArray secretarys = stored(secretary.ndb, 1).first;

    // The head's save comes second and changed a cell the secretary changed
    // too: refused, her cells kept, the secretary's other cell taken.
    head.timetable.setCell(1, 1, QStringLiteral("Chemia"));
    head.timetable.setCell(2, 2, QStringLiteral("Biologia"));
    QString message;
    try {
        head.timetable.save();
        QFAIL("a save over another computer's cell is refused");
    } catch (const GridFileError &error) {
        QCOMPARE(error.kind(), GridFileError::Kind::Conflict);
        message = error.message();
    }
    QVERIFY2(message.contains(QStringLiteral("na innym komputerze")) && message.contains(clerk.user)
                 && message.contains(QStringLiteral("poniedziałek, lekcja 1: tu „Chemia”, tam „Fizyka”")),
             qPrintable(message));
    QCOMPARE(head.timetable.conflictingClasses(), QList<qlonglong>{1});
    QCOMPARE(head.timetable.clashesOf(1), (QList<GridClash>{{1, 1, QStringLiteral("Fizyka")}}));
    QVERIFY(head.timetable.hasUnsavedChanges());
    QCOMPARE(head.timetable.grid().cell(1, 1), QStringLiteral("Chemia"));
    QCOMPARE(head.timetable.grid().cell(2, 2), QStringLiteral("Biologia"));
    QCOMPARE(head.timetable.grid().cell(4, 4), QStringLiteral("Muzyka"));
    QCOMPARE(stored(head.ndb, 1).first, secretarys);
    // Asked again at the next save, never written over silently.
    QCOMPARE(failureOf([&] { head.timetable.save(); }), GridFileError::Kind::Conflict);
    QCOMPARE(stored(head.ndb, 1).first, secretarys);

    head.timetable.resolveConflict(1, keepMine);
    QVERIFY(!head.timetable.hasUnsavedChanges());
    QVERIFY(head.timetable.conflictingClasses().isEmpty());
    // Both computers' other changes are kept, whichever the answer.
    QCOMPARE(head.timetable.grid().cell(1, 1), keepMine ? QStringLiteral("Chemia") : QStringLiteral("Fizyka"));
    QCOMPARE(head.timetable.grid().cell(2, 2), QStringLiteral("Biologia"));
    QCOMPARE(head.timetable.grid().cell(4, 4), QStringLiteral("Muzyka"));
    QCOMPARE(head.timetable.grid().cell(5, 5), storedBefore ? QStringLiteral("Religia") : QString());
    QCOMPARE(stored(head.ndb, 1).first, gridFileBytes(head.timetable.grid()));
    // Now the secretary is the one behind: her next change of another cell
    // is merged without a question.
    secretary.timetable.setCell(3, 3, QStringLiteral("Geografia"));
    secretary.timetable.save();
    QCOMPARE(secretary.timetable.grid().cell(2, 2), QStringLiteral("Biologia"));
    QCOMPARE(secretary.timetable.grid().cell(3, 3), QStringLiteral("Geografia"));
    QCOMPARE(stored(head.ndb, 1).first, gridFileBytes(secretary.timetable.grid()));
}

void TestSharedSchool::openWindowFollowsTheOtherComputer()
{
    ServerInstallation installation;
    Computer secretary(installation);
    Computer head(installation);
    addClass(secretary.ndb, 1, QStringLiteral("1a"));
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.tklasy->recordCount(), 1, liveChangeWait);
    Window plan(head);
    QCOMPARE(plan.cell(1, 1), QString());

    secretary.show(1);
    secretary.timetable.setCell(1, 1, QStringLiteral("Matematyka"));
    secretary.timetable.save();
    QTRY_COMPARE_WITH_TIMEOUT(plan.cell(1, 1), QStringLiteral("Matematyka"), liveChangeWait);

    // A cell being edited is not taken from under the head's hands; the
    // change is shown once she leaves it.
    QComboBox *editor = plan.editCell(4, 4);
    QVERIFY(editor);
    QSignalSpy changed(head.ndb.changeNotifier(), &ChangeNotifier::tableChanged);
    secretary.timetable.setCell(2, 2, QStringLiteral("Plastyka"));
    secretary.timetable.save();
    // The timetables' own change, not a late word of another table.
    const auto timetablesChanged = [&changed] {
        return std::any_of(changed.cbegin(), changed.cend(), [](const QList<QVariant> &signal) {
            return signal.at(1).toString() == QLatin1String("PLANY_PLIKI");
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(timetablesChanged(), liveChangeWait);
    QCoreApplication::processEvents();
    QCOMPARE(plan.cell(2, 2), QString());
    QVERIFY(static_cast<SubjectDelegate *>(plan.grid->itemDelegate())->openEditor());
    plan.grid->dropEditing();
    QTRY_COMPARE_WITH_TIMEOUT(plan.cell(2, 2), QStringLiteral("Plastyka"), liveChangeWait);
    plan.window.close();
}

void TestSharedSchool::windowAsksAboutAConflict_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("save mine") << "saveMineButton";
    QTest::newRow("read the stored one") << "readStoredButton";
    QTest::newRow("later") << "decideLaterButton";
}

void TestSharedSchool::windowAsksAboutAConflict()
{
    QFETCH(QString, answer);
    ServerInstallation installation;
    Computer secretary(installation);
    Computer head(installation);
    addClass(secretary.ndb, 1, QStringLiteral("1a"));
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.tklasy->recordCount(), 1, liveChangeWait);
    Window plan(head);

    // The head is typing into a cell when the secretary's save of the same
    // cell (and of another) comes.
    QComboBox *editor = plan.editCell(1, 1);
    QVERIFY(editor);
    QSignalSpy changed(head.ndb.changeNotifier(), &ChangeNotifier::tableChanged);
    secretary.show(1);
    secretary.timetable.setCell(1, 1, QStringLiteral("Fizyka"));
    secretary.timetable.setCell(2, 2, QStringLiteral("Plastyka"));
    secretary.timetable.save();
    QVERIFY(changed.wait(liveChangeWait));
    const QByteArray secretarys = stored(secretary.ndb, 1).first;

    ModalAnswers answers;
    QString asked;
    answers.then([&](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("timetableConflict"));
        asked = static_cast<QMessageBox *>(modal)->text() + QLatin1Char('\n')
            + static_cast<QMessageBox *>(modal)->informativeText();
        modal->findChild<QPushButton *>(answer)->click();
    });
    editor->setEditText(QStringLiteral("Chemia"));
    plan.grid->finishEditing();
    QTRY_COMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
    QVERIFY2(asked.contains(QStringLiteral("klasy 1a")) && asked.contains(QStringLiteral("na innym komputerze"))
                 && asked.contains(QStringLiteral("tu „Chemia”, tam „Fizyka”")) && !asked.contains(QStringLiteral("plik")),
             qPrintable(asked));

    QCOMPARE(plan.cell(1, 1), answer == "readStoredButton" ? QStringLiteral("Fizyka") : QStringLiteral("Chemia"));
    // The cell only the secretary changed is shown whatever the answer.
    QTRY_COMPARE(plan.cell(2, 2), QStringLiteral("Plastyka"));
    ClassTimetable &shown = plan.window.timetable();
    if (answer == "decideLaterButton")
        QCOMPARE(stored(head.ndb, 1).first, secretarys);
    else
        QCOMPARE(stored(head.ndb, 1).first, gridFileBytes(shown.grid()));
    QCOMPARE(shown.hasUnsavedChanges(), answer == "decideLaterButton");
    auto *status = plan.window.findChild<QLabel *>(QStringLiteral("saveStatus"));
    QCOMPARE(status->isVisibleTo(&plan.window), answer == "decideLaterButton");
    // On a server, no file is spoken of.
    QVERIFY2(!status->text().contains(QStringLiteral("plik")), qPrintable(status->text()));
}

// Two computers changed different cells of one timetable: the second save
// merges them with no question, and the window shows the other's cells.
void TestSharedSchool::differentCellsAreMergedWithoutAQuestion()
{
    ServerInstallation installation;
    Computer secretary(installation);
    Computer head(installation);
    addClass(secretary.ndb, 1, QStringLiteral("1a"));
    QTRY_COMPARE_WITH_TIMEOUT(head.ndb.tklasy->recordCount(), 1, liveChangeWait);
    Window plan(head);

    QComboBox *editor = plan.editCell(3, 3);
    QVERIFY(editor);
    QSignalSpy changed(head.ndb.changeNotifier(), &ChangeNotifier::tableChanged);
    secretary.show(1);
    secretary.timetable.setCell(1, 1, QStringLiteral("Fizyka"));
    secretary.timetable.save();
    QVERIFY(changed.wait(liveChangeWait));

    ModalAnswers answers;
    editor->setEditText(QStringLiteral("Chemia"));
    plan.grid->finishEditing();
    QTRY_COMPARE(plan.cell(1, 1), QStringLiteral("Fizyka"));
    QCOMPARE(plan.cell(3, 3), QStringLiteral("Chemia"));
    QCOMPARE(answers.unexpected(), 0);
    ClassTimetable &shown = plan.window.timetable();
    QVERIFY(!shown.hasUnsavedChanges());
    QCOMPARE(stored(head.ndb, 1).first, gridFileBytes(shown.grid()));
    TextGrid storedGrid;
    readGridBytes(stored(head.ndb, 1).first, storedGrid);
    QCOMPARE(storedGrid.cell(1, 1), QStringLiteral("Fizyka"));
    QCOMPARE(storedGrid.cell(3, 3), QStringLiteral("Chemia"));
}

void TestSharedSchool::fileExportAndImportOnAServer()
{
    ServerInstallation installation;
    Computer head(installation);
    addClass(head.ndb, 1, QStringLiteral("1a"));
    Window plan(head);
    ModalAnswers answers;

    QTemporaryDir dir;
    // A file as an embedded installation's `plany` holds it.
    TextGrid fromFile = plan.window.timetable().grid();
    QCOMPARE(fromFile.rowCount(), 17);
    fromFile.setCell(1, 1, QStringLiteral("Historia"));
    fromFile.setCell(7, 6, QStringLiteral("Wiedza o społeczeństwie, WOS"));
    const QString imported = dir.filePath(QStringLiteral("12"));
    writeGridFile(fromFile, imported);
    plan.window.importTimetable(imported);
    QCOMPARE(plan.cell(1, 1), QStringLiteral("Historia"));
    QCOMPARE(stored(head.ndb, 1).first, fileBytes(imported));

    plan.editCell(2, 2)->setEditText(QStringLiteral("Muzyka"));
    plan.grid->finishEditing();
    const QString exported = dir.filePath(QStringLiteral("plan 1a"));
    plan.window.exportTimetable(exported);
    QCOMPARE(fileBytes(exported), stored(head.ndb, 1).first);
    QVERIFY(QDir(installation.folder() + QStringLiteral("plany")).isEmpty());

    // A file that is no timetable changes nothing, and says so.
    const QString empty = dir.filePath(QStringLiteral("pusty"));
    QFile(empty).open(QIODevice::WriteOnly);
    answers.then(ModalAnswers::pressOkInMessageBox());
    plan.window.importTimetable(empty);
    QCOMPARE(answers.pending(), 0);
    QVERIFY2(answers.messageBoxes().value(0).headline.startsWith(QStringLiteral("Nie udało się wczytać")),
             qPrintable(answers.messageBoxes().value(0).text));
    QCOMPARE(fileBytes(exported), stored(head.ndb, 1).first);
    plan.window.close();
}

void TestSharedSchool::schoolSettingsAreSharedComputerSettingsStayLocal()
{
    ServerInstallation installation;
    // The librarian's computer: an installation folder of its own that
    // points at the same server.
    QTemporaryDir library;
    const QString libraryFolder = library.path() + QLatin1Char('/');
    QVERIFY(QFile::copy(installation.folder() + QStringLiteral("ferolin.ini"), libraryFolder + QStringLiteral("ferolin.ini")));
    Computer head(installation);
    Computer librarian(installation, libraryFolder);

    QCOMPARE(loanPeriodDays(*librarian.ndb.ZConnection1), 14);
    setLoanPeriodDays(*head.ndb.ZConnection1, 28);
    QCOMPARE(loanPeriodDays(*librarian.ndb.ZConnection1), 28);
    // The options page open on the librarian's computer follows.
    LoanOptionsPage page(librarian.desk);
    page.show();
    QCOMPARE(page.periodBox()->value(), 28);
    setLoanPeriodDays(*head.ndb.ZConnection1, 21);
    QTRY_COMPARE_WITH_TIMEOUT(page.periodBox()->value(), 21, liveChangeWait);

    // Backups: the school's choices shared, the folder the head's own.
    BackupSettings heads;
    heads.folder = QDir::tempPath() + QStringLiteral("/kopie-dyrektora");
    heads.keep = 4;
    heads.onClose = true;
    heads.remind = false;
    heads.remindDays = 30;
    heads.save(installation.folder(), *head.ndb.ZConnection1);
    const BackupSettings librarians = BackupSettings::load(libraryFolder, *librarian.ndb.ZConnection1);
    QCOMPARE(librarians.keep, 4);
    QCOMPARE(librarians.onClose, true);
    QCOMPARE(librarians.remind, false);
    QCOMPARE(librarians.remindDays, 30);
    QCOMPARE(librarians.folder, QString());
    QCOMPARE(BackupSettings::load(installation.folder(), *librarian.ndb.ZConnection1).folder, heads.folder);
}

QTEST_MAIN(TestSharedSchool)
#include "tst_sharedschool.moc"
