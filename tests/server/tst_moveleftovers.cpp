// The start after a move the program's end cut short: it names the
// databases left on the server and offers to remove them with the server
// administrator's login. A refusal is said in the window, which stays and
// still names them; "Nie teraz" keeps them named for the next start.

#include "dberror.h"
#include "firebirdservices.h"
#include "killedmove.h"
#include "leftoversdialog.h"
#include "mainwindow.h"
#include "privateserver.h"
#include "servermove.h"
#include "startedprogram.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace Ferolin;

namespace {

// Records what the leftovers dialog showed, so the checks can run after start-up returns.
struct SeenDialog
{
    QString text;           // what it said when it came up
    QString problem;        // the refusal it said
    bool stayedOpen = false; // after the refusal
    QString passwordLeft;   // in the field after the refusal
};

// Types the password and presses "Usuń bazy".
void removeWith(QWidget *dialog, const QString &password)
{
    // Clears the field first, so the second try does not add to the first.
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("haslo"));
    field->clear();
    QTest::keyClicks(field, password);
    dialog->findChild<QPushButton *>(QStringLiteral("usun"))->click();
}

} // namespace

class TestMoveLeftovers : public QObject
{
    Q_OBJECT

private slots:
    void removedAtStartWithTheAdministratorsLogin();
    void notNowKeepsThemForTheNextStart();
};

void TestMoveLeftovers::removedAtStartWithTheAdministratorsLogin()
{
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    StartedProgram program;
    program.setType(2);
    program.closeDb();
    const DatabaseLocation target = server.freshLocation();
    const QStringList both{target.mainDatabase(), target.planDatabase()};
    // Drops both databases on every exit, even a failed assertion. Errors are ignored so that
    // cleanup cannot throw out of the guard.
    const auto dropBoth = qScopeGuard([&] {
        for (const QString &name : both) {
            try {
                services.dropIfPresent(name);
            } catch (const DbError &) {
            }
        }
    });
    const ServerMover mover;
    // Cuts a move off halfway, leaving both databases on the server and the move recorded in the
    // installation's folder.
    QVERIFY(killMoveHalfWay(QStringLiteral(CUTTER_PATH), program.installation.folder(), server, target, mover.login));
    QVERIFY(services.exists(both[0]) && services.exists(both[1]));

    SeenDialog seen;
    program.answers.then([&](QWidget *dialog) {
        // Any other dialog is closed unanswered. The comma operator makes the statement a void
        // return.
        if (dialog->objectName() != QLatin1String("PozostalosciPrzenoszenia"))
            return dialog->close(), void();
        seen.text = dialog->findChild<QLabel *>(QStringLiteral("opis"))->text();
        // Appending "x" always makes the password differ from the administrator's real one, so the
        // server refuses.
        removeWith(dialog, server.sysdba().password + QStringLiteral("x"));
        seen.problem = dialog->findChild<QLabel *>(QStringLiteral("blad"))->text();
        seen.stayedOpen = dialog->isVisible();
        seen.passwordLeft = dialog->findChild<QLineEdit *>(QStringLiteral("haslo"))->text();
        // The second try, with the right password, in the same dialog.
        removeWith(dialog, server.sysdba().password);
    });
    // The second answer is the message box that reports the removal.
    program.answers.then(ModalAnswers::pressOkInMessageBox());
    program.start();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    // Both database names and the server's host must be named in the dialog's text.
    for (const QString &named : {both[0], both[1], server.host()})
        QVERIFY2(seen.text.contains(named), qPrintable(seen.text));
    QVERIFY2(seen.problem.contains(QStringLiteral("odrzucił logowanie")), qPrintable(seen.problem));
    QVERIFY(seen.stayedOpen);
    QCOMPARE(seen.passwordLeft, QString());

    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].text.contains(QStringLiteral("usunięto")) && boxes[0].text.contains(both[0])
                 && boxes[0].text.contains(both[1]),
             qPrintable(boxes[0].text));
    QVERIFY(!services.exists(both[0]));
    QVERIFY(!services.exists(both[1]));
    // After removal, no unfinished move stays recorded.
    QCOMPARE(unfinishedMoves(program.installation.folder()).size(), 0);
    // Start-up went on with the installation's own databases.
    QVERIFY(program.app->ndb->tdyr->isActive());
}

void TestMoveLeftovers::notNowKeepsThemForTheNextStart()
{
    PrivateServer server;
    const Firebird::Services services(server.host(), server.port(), server.sysdba());
    StartedProgram program;
    program.setType(2);
    program.closeDb();
    const DatabaseLocation target = server.freshLocation();
    const QStringList both{target.mainDatabase(), target.planDatabase()};
    const auto dropBoth = qScopeGuard([&] {
        for (const QString &name : both) {
            try {
                services.dropIfPresent(name);
            } catch (const DbError &) {
            }
        }
    });
    const ServerMover mover;
    QVERIFY(killMoveHalfWay(QStringLiteral(CUTTER_PATH), program.installation.folder(), server, target, mover.login));

    // Two starts in a row. Both must name the leftovers again, since "nieTeraz" keeps the record.
    for (int start = 1; start <= 2; ++start) {
        QString text;
        program.answers.then([&](QWidget *dialog) {
            if (dialog->objectName() != QLatin1String("PozostalosciPrzenoszenia"))
                return dialog->close(), void();
            text = dialog->findChild<QLabel *>(QStringLiteral("opis"))->text();
            dialog->findChild<QPushButton *>(QStringLiteral("nieTeraz"))->click();
        });
        program.start();
        QCOMPARE(program.answers.pending(), 0);
        QCOMPARE(program.answers.unexpected(), 0);
        QCOMPARE(program.answers.messageBoxes().size(), 0);
        QVERIFY2(text.contains(both[0]) && text.contains(both[1]), qPrintable(text));
        QVERIFY(services.exists(both[0]) && services.exists(both[1]));
        // The move stays recorded after each start, which is what brings the dialog back.
        QCOMPARE(unfinishedMoves(program.installation.folder()).size(), 1);
        // The application is dropped between starts, so the second start begins anew.
        program.app.reset();
    }
}

QTEST_MAIN(TestMoveLeftovers)
#include "tst_moveleftovers.moc"
