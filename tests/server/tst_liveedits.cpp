// Two computers editing the same pupil: an open dialog and a memo typed in
// place keep what the user sees while the list around them follows the
// other computer, and storing over the other computer's change asks first
// (mine over theirs, theirs, or back), showing theirs.

#include "changenotifier.h"
#include "conflictbox.h"
#include "connection.h"
#include "datagrid.h"
#include "datamodule.h"
#include "dataedits.h"
#include "modalanswers.h"
#include "privateserver.h"
#include "pupildialog.h"
#include "roles.h"
#include "serverwaitdialog.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Ferolin;

namespace {

// The other computer, writing with statements of its own.
struct OtherComputer
{
    Connection db{QStringLiteral("drugi-komputer")};

    explicit OtherComputer(const ServerInstallation &installation)
    {
        const DatabaseLocation location = installation.location();
        db.setServer(location.host(), location.port(), installation.login().user, installation.login().password);
        db.setDatabase(location.mainDatabase());
        db.setRole(Roles::name(Role::Dyrektor));
        db.connect();
    }
    void set(const QString &column, const QString &value, const QString &pupil)
    {
        db.execute(QStringLiteral("update uczniowie set %1 = ? where nazwisko = ?").arg(column), {value, pupil});
    }
    void addPupil(const QString &name)
    {
        db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (1, ?)"), {name});
    }
    QString stored(const QString &column, const QString &pupil)
    {
        QString value;
        db.run(QStringLiteral("select %1 from uczniowie where rid = (select rid from uczniowie where nazwisko = ?)")
                   .arg(column),
               {pupil}, [&](QSqlQuery &query) {
                   if (query.next())
                       value = query.value(0).toString();
               });
        return value;
    }
    QStringList names()
    {
        QStringList all;
        db.run(QStringLiteral("select nazwisko from uczniowie order by nazwisko"), {}, [&](QSqlQuery &query) {
            while (query.next())
                all << query.value(0).toString();
        });
        return all;
    }
};

// A school of one class with two pupils; this computer's pupils list on
// Nowak, the second of them.
struct School
{
    ServerInstallation installation;
    OtherComputer other{installation};
    std::unique_ptr<DataModule> module;
    DataSet *pupils = nullptr;

    School()
    {
        other.db.execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
        other.addPupil(QStringLiteral("Adamska Ewa"));
        other.db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko, notatki) values (1, ?, ?)"),
                         {QStringLiteral("Nowak Jan"), QStringLiteral("dawna notatka")});
        module = openedDataModule(installation);
        pupils = module->quczniowie;
        module->tklasy->first();
        pupils->locate(QStringLiteral("nazwisko"), QStringLiteral("Nowak Jan"));
    }
    QString shownName(int row) const { return pupils->valueAt(row, pupils->columnIndex(QStringLiteral("nazwisko"))).toString(); }
    // The pupil whose row a change of the other computer added shows here:
    // the list followed it.
    void waitForThirdPupil() const { QTRY_COMPARE_WITH_TIMEOUT(pupils->recordCount(), 3, liveChangeWait); }
};

// The pupils page's parts: the list and the notes memo typed into in place.
struct NotesPanel
{
    QWidget window;
    DataGrid *grid;
    DataMemo *memo;

    explicit NotesPanel(DataModule &ndb)
        : grid(new DataGrid(&window))
        , memo(new DataMemo(ndb.DataSource11, QStringLiteral("notatki"), &window))
    {
        grid->setDataSource(ndb.DataSource11);
        grid->addColumn(QStringLiteral("nazwisko"), QStringLiteral("Uczeń"), 0, Qt::AlignHCenter);
        memo->setEscapeDropsChanges(true);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(memo);
        window.show();
    }
    // The user leaves the row for the one above it.
    void moveUp() { QTest::keyClick(grid, Qt::Key_Up); }
};

} // namespace

class TestLiveEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        askAboutConflictsInPlace();
        // As in the program: calls to the server off the window's thread.
        showServerWaits();
    }
    void openDialogKeepsWhatItShows_data();
    void openDialogKeepsWhatItShows();
    void untouchedDialogLetsTheRecordFollow();
    void memoTypedInPlaceAsksOnLeaving_data();
    void memoTypedInPlaceAsksOnLeaving();
};

void TestLiveEdits::openDialogKeepsWhatItShows_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("open"); // the dialog, after the question
    QTest::newRow("mine over theirs") << "writeMineButton" << "Nowak Jan Maria" << false;
    QTest::newRow("theirs") << "dropMineButton" << "Nowak Janusz" << false;
    QTest::newRow("back to editing") << "keepEditingButton" << "Nowak Janusz" << true;
}

// "Edytuj ucznia" open on both computers: the other's save neither changes
// the field shown here nor is written over by OK unasked.
void TestLiveEdits::openDialogKeepsWhatItShows()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(bool, open);
    School school;
    PupilDialog dialog(*school.module);
    auto *name = dialog.findChild<DataLineEdit *>(QStringLiteral("nazwisko"));
    dialog.show();
    QCOMPARE(name->text(), QStringLiteral("Nowak Jan"));

    school.other.set(QStringLiteral("nazwisko"), QStringLiteral("Nowak Janusz"), QStringLiteral("Nowak Jan"));
    school.other.addPupil(QStringLiteral("Zielinski Piotr"));
    school.waitForThirdPupil();
    QCOMPARE(name->text(), QStringLiteral("Nowak Jan"));
    QCOMPARE(school.pupils->value(QStringLiteral("nazwisko")).toString(), QStringLiteral("Nowak Jan"));

    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" Maria"));
    {
        ModalAnswers answers;
        answers.then(ModalAnswers::clickButton(answer));
        dialog.confirmButton()->click();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
        const ModalAnswers::Seen box = answers.seen().value(0);
        QCOMPARE(box.objectName, QStringLiteral("conflictBox"));
        QCOMPARE(box.headline, changedMeanwhileHeadline);
        QVERIFY2(box.details.contains(QStringLiteral("„Nowak Janusz”")), qPrintable(box.details));
    }
    QCOMPARE(dialog.isVisible(), open);
    QCOMPARE(school.other.names().contains(stored), true);
    if (open) {
        // Seen and typed on: the next OK writes it, unasked.
        QCOMPARE(name->text(), QStringLiteral("Nowak Jan Maria"));
        ModalAnswers answers;
        dialog.confirmButton()->click();
        QCOMPARE(answers.seen().size(), 0);
        QVERIFY(!dialog.isVisible());
        QVERIFY(school.other.names().contains(QStringLiteral("Nowak Jan Maria")));
    }
}

// A dialog closed without a change: nothing is written, and the record kept
// as it was read while the dialog showed it is read again.
void TestLiveEdits::untouchedDialogLetsTheRecordFollow()
{
    School school;
    PupilDialog dialog(*school.module);
    dialog.show();
    school.other.set(QStringLiteral("nazwisko"), QStringLiteral("Nowak Janusz"), QStringLiteral("Nowak Jan"));
    school.other.addPupil(QStringLiteral("Zielinski Piotr"));
    school.waitForThirdPupil();
    QCOMPARE(school.pupils->value(QStringLiteral("nazwisko")).toString(), QStringLiteral("Nowak Jan"));
    {
        ModalAnswers answers;
        dialog.confirmButton()->click();
        QCOMPARE(answers.seen().size(), 0);
    }
    QVERIFY(!dialog.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(school.pupils->value(QStringLiteral("nazwisko")).toString(),
                              QStringLiteral("Nowak Janusz"), liveChangeWait);
    QCOMPARE(school.other.names(), (QStringList{"Adamska Ewa", "Nowak Janusz", "Zielinski Piotr"}));
}

void TestLiveEdits::memoTypedInPlaceAsksOnLeaving_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("left"); // the row, after the question
    QTest::newRow("mine over theirs") << "writeMineButton" << "moja notatka" << true;
    QTest::newRow("theirs") << "dropMineButton" << "ich notatka" << true;
    QTest::newRow("back to editing") << "keepEditingButton" << "ich notatka" << false;
}

// Both computers type the same pupil's notes. While this one's text is
// unsaved the rest of the list follows the other computer; leaving the row
// asks, showing their text, instead of refusing on every try.
void TestLiveEdits::memoTypedInPlaceAsksOnLeaving()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(bool, left);
    School school;
    NotesPanel panel(*school.module);
    QCOMPARE(panel.memo->toPlainText(), QStringLiteral("dawna notatka"));
    panel.memo->selectAll();
    QTest::keyClicks(panel.memo, QStringLiteral("moja notatka"));
    QCOMPARE(school.pupils->state(), DataSet::State::Edit);

    school.other.set(QStringLiteral("notatki"), QStringLiteral("ich notatka"), QStringLiteral("Nowak Jan"));
    school.other.addPupil(QStringLiteral("Zielinski Piotr"));
    school.waitForThirdPupil();
    QCOMPARE(school.shownName(2), QStringLiteral("Zielinski Piotr"));
    QCOMPARE(panel.memo->toPlainText(), QStringLiteral("moja notatka"));
    QCOMPARE(school.pupils->state(), DataSet::State::Edit);
    QCOMPARE(school.pupils->value(QStringLiteral("nazwisko")).toString(), QStringLiteral("Nowak Jan"));

    {
        ModalAnswers answers;
        answers.then(ModalAnswers::clickButton(answer));
        panel.moveUp();
        QCOMPARE(answers.pending(), 0);
        QCOMPARE(answers.unexpected(), 0);
        const ModalAnswers::Seen box = answers.seen().value(0);
        QCOMPARE(box.objectName, QStringLiteral("conflictBox"));
        QVERIFY2(box.details.contains(QStringLiteral("„ich notatka”")), qPrintable(box.details));
        QVERIFY2(box.details.contains(QStringLiteral("„moja notatka”")), qPrintable(box.details));
    }
    QCOMPARE(school.other.stored(QStringLiteral("notatki"), QStringLiteral("Nowak Jan")), stored);
    QCOMPARE(school.pupils->value(QStringLiteral("nazwisko")).toString(),
             left ? QStringLiteral("Adamska Ewa") : QStringLiteral("Nowak Jan"));
    if (!left) {
        // Back on the text, seen: leaving again stores it, unasked.
        QCOMPARE(panel.memo->toPlainText(), QStringLiteral("moja notatka"));
        ModalAnswers answers;
        panel.moveUp();
        QCOMPARE(answers.seen().size(), 0);
        QCOMPARE(school.other.stored(QStringLiteral("notatki"), QStringLiteral("Nowak Jan")),
                 QStringLiteral("moja notatka"));
    }
}

QTEST_MAIN(TestLiveEdits)
#include "tst_liveedits.moc"
