// The record dialog frame and the question asked before a deletion: how the
// confirming button and "Anuluj" (or Enter and Esc) end the edit of the
// dialog's dataset, and which answers let a deletion go ahead.

#include "application.h"
#include "confirmdialog.h"
#include "dataedits.h"
#include "datamodule.h"
#include "errorbox.h"
#include "mainwindow.h"
#include "questions.h"
#include "recorddialog.h"
#include "sqlhelpers.h"
#include "startedprogram.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>
#include <QVBoxLayout>

using namespace Ferolin;

// Both enums become column types for QTest data tables.
Q_DECLARE_METATYPE(Ferolin::RecordDialog::Confirming)
Q_DECLARE_METATYPE(Ferolin::RecordDialog::Cancelling)

namespace {

using Confirming = RecordDialog::Confirming;
using Cancelling = RecordDialog::Cancelling;

// A renovation dialog as a feature would make one: the frame with one bound
// edit.
struct RenovationFrame
{
    // Declared before object, so it is built first. object's constructor is given dialog.body().
    RecordDialog dialog;
    DataLineEdit *object;

    // The dialog works on ndb.tremont, and its one edit is bound through DataSource14 to OBIEKT.
    // The new layout is installed on the dialog's body.
    RenovationFrame(DataModule &ndb, Confirming confirming, Cancelling cancelling)
        : dialog("testDialog", " Remont", ndb.tremont, confirming, cancelling)
        , object(new DataLineEdit(ndb.DataSource14, "OBIEKT", dialog.body()))
    {
        (new QVBoxLayout(dialog.body()))->addWidget(object);
    }
};

// Each insert's result goes unchecked. storedRenovations shows what actually reached the table.
void addRenovations(StartedProgram &program, const QStringList &objects)
{
    QSqlQuery query(program.db());
    for (const QString &object : objects) {
        query.prepare("insert into remonty (obiekt) values (?)");
        query.addBindValue(object);
        query.exec();
    }
}

QStringList storedRenovations(StartedProgram &program)
{
    QSqlQuery query(program.db());
    // Ordered by obiekt, so the expected lists in the data tables are written in sorted order.
    query.exec("select obiekt from remonty order by obiekt");
    QStringList objects;
    while (query.next())
        objects << query.value(0).toString();
    return objects;
}

} // namespace

class TestRecordDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endingTheEdit_data();
    void endingTheEdit();
    void frameLooksAsItShould();

    void confirmAndDelete_data();
    void confirmAndDelete();
    void deleteOnAnEmptyListIsRefused();

    void someoneElseWroteMeanwhile_data();
    void someoneElseWroteMeanwhile();
    void deleteOfARecordChangedMeanwhile_data();
    void deleteOfARecordChangedMeanwhile();
};

// Every confirming ending yields 6 and every cancelling one yields 2. Only the ModalResult rows
// leave the table unchanged after Enter, with the dataset still editing.
void TestRecordDialog::endingTheEdit_data()
{
    QTest::addColumn<Confirming>("confirming");
    QTest::addColumn<Cancelling>("cancelling");
    QTest::addColumn<QString>("how"); // "ok", "anuluj", "enter", "escape"
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("stillEditing");

    const QStringList added = {"Dach", "Sala gimnastyczna"};
    const QStringList unchanged = {"Sala gimnastyczna"};
    QTest::newRow("post, OK") << Confirming::Post << Cancelling::Cancel << "ok" << 6 << added << false;
    QTest::newRow("post, Enter") << Confirming::Post << Cancelling::Cancel << "enter" << 6 << added << false;
    QTest::newRow("cancel, Anuluj") << Confirming::Post << Cancelling::Cancel << "anuluj" << 2 << unchanged << false;
    QTest::newRow("cancel, Esc") << Confirming::Post << Cancelling::Cancel << "escape" << 2 << unchanged << false;
    QTest::newRow("apply updates, OK") << Confirming::ApplyUpdates << Cancelling::CancelUpdates << "ok" << 6 << added
                                       << false;
    QTest::newRow("cancel updates, Esc") << Confirming::ApplyUpdates << Cancelling::CancelUpdates << "escape" << 2
                                         << unchanged << false;
    // The caller posts or cancels on the result.
    QTest::newRow("modal result, Enter") << Confirming::ModalResult << Cancelling::ModalResult << "enter" << 6
                                         << unchanged << true;
    QTest::newRow("modal result, Esc") << Confirming::ModalResult << Cancelling::ModalResult << "escape" << 2
                                       << unchanged << true;
}

void TestRecordDialog::endingTheEdit()
{
    QFETCH(Confirming, confirming);
    QFETCH(Cancelling, cancelling);
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(QStringList, stored);
    QFETCH(bool, stillEditing);

    StartedProgram program;
    addRenovations(program, {"Sala gimnastyczna"});
    program.startSchool();
    DataSet *tremont = program.app->ndb->tremont;
    // Built after startSchool, because it needs the program's data module.
    RenovationFrame renovation(*program.app->ndb, confirming, cancelling);

    program.answers.then([&](QWidget *modal) {
        QCOMPARE(modal, &renovation.dialog);
        // The keyboard starts on the dialog's first control.
        QCOMPARE(QApplication::focusWidget(), renovation.object);
        typeText(renovation.object, "Dach");
        QCOMPARE(tremont->state(), DataSet::State::Insert);
        if (how == "ok")
            renovation.dialog.confirmButton()->click();
        else if (how == "anuluj")
            renovation.dialog.cancelButton()->click();
        else
            QTest::keyClick(renovation.object, how == "enter" ? Qt::Key_Return : Qt::Key_Escape);
    });
    // The dataset is put into Insert before exec, so the dialog opens on a record that is already
    // being inserted.
    tremont->insert();
    QCOMPARE(renovation.dialog.exec(), result);

    QVERIFY(!renovation.dialog.isVisible());
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(program.answers.messageBoxes().size(), 0);
    QCOMPARE(storedRenovations(program), stored);
    // True only for the ModalResult rows, which leave the edit for the caller to end.
    QCOMPARE(tremont->isEditing(), stillEditing);
}

void TestRecordDialog::frameLooksAsItShould()
{
    StartedProgram program;
    program.startSchool();
    RenovationFrame renovation(*program.app->ndb, Confirming::ApplyUpdates, Cancelling::CancelUpdates);

    program.answers.then([&](QWidget *modal) {
        QVERIFY(modal->windowFlags() & Qt::FramelessWindowHint);
        const QRect screen = modal->screen()->availableGeometry();
        // Within one pixel of the screen's available centre, allowing for integer rounding.
        QVERIFY(qAbs(modal->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(modal->geometry().center().y() - screen.center().y()) <= 1);
        auto *caption = modal->findChild<QLabel *>("captionBar");
        // The caption keeps the leading space of the title passed to the constructor.
        QCOMPARE(caption->text(), QStringLiteral(" Remont"));
        QVERIFY(caption->font().bold());
        QPushButton *ok = renovation.dialog.confirmButton();
        QPushButton *cancel = renovation.dialog.cancelButton();
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(cancel->text(), QStringLiteral("Anuluj"));
        // Anuluj lies to the right of OK.
        QVERIFY(cancel->mapTo(modal, QPoint()).x() > ok->mapTo(modal, QPoint()).x());
        // The edit's origin is mapped into the buttons' parent, so both y values are in one
        // coordinate system.
        QVERIFY(ok->y() > renovation.object->mapTo(ok->parentWidget(), QPoint()).y());
        cancel->click();
    });
    program.app->ndb->tremont->insert();
    renovation.dialog.exec();
    QCOMPARE(program.answers.pending(), 0);
}

void TestRecordDialog::confirmAndDelete_data()
{
    QTest::addColumn<QString>("answer"); // "okButton", "cancelButton" or "escape"
    QTest::addColumn<bool>("consent");
    QTest::addColumn<QStringList>("stored");

    // OK deletes the current record, Boisko. The other two rows keep all three records.
    QTest::newRow("Ok") << "okButton" << true << QStringList{"Dach", "Sala gimnastyczna"};
    QTest::newRow("Anuluj") << "cancelButton" << false << QStringList{"Boisko", "Dach", "Sala gimnastyczna"};
    QTest::newRow("Esc") << "escape" << false << QStringList{"Boisko", "Dach", "Sala gimnastyczna"};
}

void TestRecordDialog::confirmAndDelete()
{
    QFETCH(QString, answer);
    QFETCH(bool, consent);
    QFETCH(QStringList, stored);

    StartedProgram program;
    addRenovations(program, {"Boisko", "Dach", "Sala gimnastyczna"});
    program.startSchool();
    DataSet *tremont = program.app->ndb->tremont;
    // Moves to the first record and checks that it is Boisko, so the deletion targets a known row.
    tremont->first();
    const QString current = tremont->value("obiekt").toString();
    QCOMPARE(current, QStringLiteral("Boisko"));

    QString asked;
    program.answers.then([&](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("AdvSmoothMessageDialog1"));
        // Keeps the question's caption for the check after the dialog closes.
        asked = static_cast<ConfirmDialog *>(modal)->caption();
        if (answer == "escape")
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            ModalAnswers::clickButton(answer)(modal);
    });
    // Returns whether the user consented, and only an OK removes the row.
    QCOMPARE(program.app->confirmAndDelete(Questions::deleteRenovation, tremont), consent);

    QCOMPARE(asked, QStringLiteral("Chcesz usunąć remont?"));
    QCOMPARE(storedRenovations(program), stored);
    QCOMPARE(program.answers.unexpected(), 0);
}

// With no records, a plain notice is shown instead of the deletion question, and it is not
// reported as a failure.
void TestRecordDialog::deleteOnAnEmptyListIsRefused()
{
    StartedProgram program;
    program.startSchool();
    // Said before any question, and not as a failure.
    program.answers.then(ModalAnswers::pressOkInMessageBox());

    // The outer guard returns true because no exception reached it. The inner QVERIFY checks that
    // nothing was deleted.
    QVERIFY(guard([&] { QVERIFY(!program.app->confirmAndDelete(Questions::deleteRenovation, program.app->ndb->tremont)); }));

    // The notice is the only modal window seen, so no question was asked.
    QCOMPARE(program.answers.seen().size(), 1);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QStringLiteral("Lista jest pusta: nie ma czego usunąć."));
    QCOMPARE(program.app->ndb->tremont->recordCount(), 0);
    QCOMPARE(storedRenovations(program), QStringList());
}

void TestRecordDialog::someoneElseWroteMeanwhile_data()
{
    QTest::addColumn<QString>("meanwhile"); // what another computer does to the record
    QTest::addColumn<QString>("choice");    // the button pressed in the question; empty: no question
    QTest::addColumn<QString>("headline");
    QTest::addColumn<int>("result");        // of the dialog; 0: still open, with what was typed
    QTest::addColumn<QStringList>("stored");

    const QString change = "update remonty set obiekt = 'Sala sportowa'";
    const QString removal = "delete from remonty";
    const QString changed = "Ktoś inny zmienił ten zapis w międzyczasie.";
    const QString deleted = "Ktoś inny usunął ten zapis w międzyczasie.";
    // Writing over stores "Dach". Dropping keeps the other computer's value, and going back keeps
    // the dialog open (result 0) until Anuluj.
    QTest::newRow("changed, write mine over") << change << "writeMineButton" << changed << 6 << QStringList{"Dach"};
    QTest::newRow("changed, drop mine") << change << "dropMineButton" << changed << 2 << QStringList{"Sala sportowa"};
    QTest::newRow("changed, back to editing") << change << "keepEditingButton" << changed << 0
                                              << QStringList{"Sala sportowa"};
    QTest::newRow("deleted, drop mine") << removal << "dropMineButton" << deleted << 2 << QStringList{};
    QTest::newRow("deleted, back to editing") << removal << "keepEditingButton" << deleted << 0 << QStringList{};
    // When both sides wrote the same value, no question is asked and the post goes through.
    QTest::newRow("the same change by both") << "update remonty set obiekt = 'Dach'" << "" << "" << 6
                                             << QStringList{"Dach"};
}

void TestRecordDialog::someoneElseWroteMeanwhile()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, choice);
    QFETCH(QString, headline);
    QFETCH(int, result);
    QFETCH(QStringList, stored);

    StartedProgram program;
    addRenovations(program, {"Sala gimnastyczna"});
    program.startSchool();
    DataSet *tremont = program.app->ndb->tremont;
    RenovationFrame renovation(*program.app->ndb, Confirming::ApplyUpdates, Cancelling::CancelUpdates);

    // Shown without a nested loop of its own, so that only the question is
    // a modal window to answer.
    renovation.dialog.show();
    // selectAll makes "Dach" replace the loaded "Sala gimnastyczna".
    renovation.object->selectAll();
    typeText(renovation.object, "Dach");
    // The change goes straight to the database behind the dataset, after the dialog has loaded its
    // record.
    exec(program.db(), meanwhile);
    if (!choice.isEmpty())
        program.answers.then(ModalAnswers::clickButton(choice));
    renovation.dialog.confirmButton()->click();
    // Read before Anuluj closes the dialog, so they record the state the choice left.
    const bool stillOpen = renovation.dialog.isVisible();
    const QString stillTyped = renovation.object->text();
    if (stillOpen)
        renovation.dialog.cancelButton()->click();
    // Only compared when the dialog had already closed by itself.
    const int ended = renovation.dialog.result();

    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), choice.isEmpty() ? 0 : 1);
    if (!choice.isEmpty()) {
        QCOMPARE(boxes[0].objectName, "conflictBox");
        QCOMPARE(boxes[0].headline, headline);
    }
    // Back to editing: nothing typed is lost, and Anuluj drops it.
    QCOMPARE(stillOpen, result == 0);
    if (stillOpen)
        QCOMPARE(stillTyped, "Dach");
    else
        QCOMPARE(ended, result);
    QCOMPARE(storedRenovations(program), stored);
    // Every row ends with the edit finished, including those closed with Anuluj after going back
    // to editing.
    QCOMPARE(tremont->isEditing(), false);
    // The list shows the record as stored; one deleted meanwhile and then
    // given up with Anuluj stays in it until the list is read again.
    if (stillOpen && stored.isEmpty())
        return;
    QCOMPARE(tremont->recordCount(), int(stored.size()));
    if (!stored.isEmpty())
        QCOMPARE(tremont->value("obiekt").toString(), stored[0]);
}

void TestRecordDialog::deleteOfARecordChangedMeanwhile_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("questions"); // deletion questions asked
    // Deleting it anyway asks the deletion question again, now about what is stored.
    QTest::newRow("delete anyway") << "writeMineButton" << QStringList{} << 2;
    QTest::newRow("do not delete") << "dropMineButton" << QStringList{"Sala sportowa"} << 1;
}

void TestRecordDialog::deleteOfARecordChangedMeanwhile()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, stored);
    QFETCH(int, questions);

    StartedProgram program;
    addRenovations(program, {"Sala gimnastyczna"});
    program.startSchool();
    DataSet *tremont = program.app->ndb->tremont;

    // The stored value changes before the deletion, so the record the list holds is out of date.
    exec(program.db(), "update remonty set obiekt = 'Sala sportowa'");
    // The handlers answer in order: OK to the deletion question, the choice in the conflict box,
    // and OK to a second question when one is expected.
    program.answers.then(ModalAnswers::clickButton("okButton")).then(ModalAnswers::clickButton(choice));
    if (questions > 1)
        program.answers.then(ModalAnswers::clickButton("okButton"));
    // The return value is ignored, and the outcome is judged by the table and the boxes.
    guard([&] { program.app->confirmAndDelete(Questions::deleteRenovation, tremont); });

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    // Only the conflict box counts as a message box. The deletion questions do not.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].headline, "Ktoś inny zmienił ten zapis w międzyczasie.");
    // The details name the column with its stored value and the value the list had.
    QVERIFY2(boxes[0].details.contains("obiekt: teraz „Sala sportowa” (było „Sala gimnastyczna”)"),
             qPrintable(boxes[0].details));
    QCOMPARE(storedRenovations(program), stored);
    // The list matches the table: empty after the deletion, or one row with the other computer's
    // value.
    QCOMPARE(tremont->recordCount(), int(stored.size()));
    if (!stored.isEmpty())
        QCOMPARE(tremont->value("obiekt").toString(), stored[0]);
}

QTEST_MAIN(TestRecordDialog)
#include "tst_recorddialog.moc"
