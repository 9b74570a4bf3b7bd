// Makes the help's pictures (doc/obrazy) from the real windows, offscreen, on
// a fresh installation with a few made-up pupils and books. Not a test: run
// by hand after a window changed, then look at the pictures and commit them:
//     cmake --build build --target ferolin-helppictures
//     QT_QPA_PLATFORM=offscreen HELP_PICTURES=doc/obrazy build/bin/ferolin-helppictures

#include "databaselocation.h"
#include "deskpage.h"
#include "libraryfixture.h"
#include "logindialog.h"
#include "mainwindow.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

QString pictureFolder()
{
    return qEnvironmentVariable("HELP_PICTURES");
}

void save(QWidget *window, const QString &name)
{
    const QString path = QDir(pictureFolder()).filePath(name);
    QVERIFY2(window->grab().save(path), qPrintable(path));
}

} // namespace

class HelpPictures : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (pictureFolder().isEmpty())
            QSKIP("HELP_PICTURES names no folder");
    }
    void deskPage();
    void loginWindow();
};

void HelpPictures::deskPage()
{
    StartedProgram program;
    addClass(program, 1, "2a", {"Kowalczyk Anna", "Nowak Jan", "Zielińska Maja"});
    addClass(program, 2, "3b", {"Nowakowski Piotr", "Wiśniewska Ola"});
    for (const auto &[number, title, author] :
         {std::tuple{"1024", "W pustyni i w puszczy", "Sienkiewicz Henryk"},
          std::tuple{"1031", "Akademia pana Kleksa", "Brzechwa Jan"},
          std::tuple{"877", "Dzieci z Bullerbyn", "Lindgren Astrid"}})
        exec(program.db(), "insert into ksiazki (nrinw, tytul, autor) values (?, ?, ?)",
             {QString::fromUtf8(number), QString::fromUtf8(title), QString::fromUtf8(author)});
    program.startSchool();
    QWidget *window = program.app->Form1;
    window->resize(1000, 430);
    showPage(program, {{"fdf", "AdvSmoothTabPage3"}, {"libraryPager", "lendingDeskPage"}});

    auto *desk = program.named<DeskPage>("lendingDeskPage");
    desk->pupilEdit()->setFocus();
    QTest::keyClicks(desk->pupilEdit(), "nowak");
    QTest::keyClick(desk->pupilEdit(), Qt::Key_Return);
    for (const char *number : {"877", "1024", "1031"}) {
        QTest::keyClicks(desk->numberEdit(), number);
        QTest::keyClick(desk->numberEdit(), Qt::Key_Return);
    }
    // The first book was back the same day: scanned again, it is taken back.
    QTest::keyClicks(desk->numberEdit(), "877");
    QTest::keyClick(desk->numberEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    save(window, QStringLiteral("wypozyczalnia.png"));
}

void HelpPictures::loginWindow()
{
    StartedProgram program;
    program.startSchool();
    QTemporaryDir folder;
    DatabaseLocation::onServer(QStringLiteral("serwer.szkola.local"), 3050, QStringLiteral("ferolin_glowna"),
                               QStringLiteral("ferolin_plany"))
        .write(folder.path());
    LoginDialog dialog(*program.app->ndb, folder.path() + QLatin1Char('/'),
                       DatabaseLocation::read(folder.path()), nullptr);
    // As a desktop with a key store shows it: taken before this machine's
    // missing store is told in the dialog.
    dialog.show();
    dialog.findChild<QLineEdit *>(QStringLiteral("uzytkownik"))->setText(QStringLiteral("KOWALSKA"));
    dialog.findChild<QLineEdit *>(QStringLiteral("haslo"))->setText(QStringLiteral("tajne-haslo"));
    save(&dialog, QStringLiteral("logowanie.png"));
}

QTEST_MAIN(HelpPictures)
#include "helppictures.moc"
