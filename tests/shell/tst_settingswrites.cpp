// Settings the program cannot write are not lost without a word: the diary's
// due panel (this computer's file) says, in Polish, which file could not be
// written; the loan period and the backup options (the school's, in the
// database) give the database's refusal, and the value in force stays shown.
// A folder stands in the settings file's place: nobody, root included, can
// write a file there; a trigger refuses the database's writes.

#include "application.h"
#include "mainwindow.h"
#include "programhelpers.h"
#include "settingsfile.h"
#include "startedprogram.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;

class TestSettingsWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writtenOrRefused();
    void changedOnAPage_data();
    void changedOnAPage();
};

void TestSettingsWrites::writtenOrRefused()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ustawienia.ini"));
    writeSettings(file, {{QStringLiteral("a/liczba"), 7}, {QStringLiteral("tekst"), QStringLiteral("żółć")}});
    QSettings written(file, QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("a/liczba")).toInt(), 7);
    QCOMPARE(written.value(QStringLiteral("tekst")).toString(), QStringLiteral("żółć"));

    const QString blocked = dir.filePath(QStringLiteral("zablokowane.ini"));
    QVERIFY(QDir().mkpath(blocked));
    try {
        writeSettings(blocked, {{QStringLiteral("a"), 1}});
        QFAIL("a settings file that cannot be written is reported");
    } catch (const std::runtime_error &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(message.startsWith(QStringLiteral("Nie można zapisać ustawień w pliku „%1”").arg(blocked)),
                 qPrintable(message));
    }
}

void TestSettingsWrites::changedOnAPage_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("file"); // empty: the database refuses
    QTest::newRow("due panel") << "diary" << "ferolin.ini";
    QTest::newRow("loan period") << "loans" << "";
    QTest::newRow("kept backups") << "backup" << "";
}

void TestSettingsWrites::changedOnAPage()
{
    QFETCH(QString, place);
    QFETCH(QString, file);
    StartedProgram program;
    if (file.isEmpty()) {
        QSqlQuery query(program.db());
        // Backups counted from now: start-up has nothing to write.
        query.prepare("insert into ustawienia (klucz, wartosc) values ('kopie/pierwsze_uruchomienie', ?)");
        query.addBindValue(QDateTime::currentDateTime().toString(Qt::ISODate));
        QVERIFY(query.exec());
        QVERIFY(query.exec("create exception e_ustawienia 'Ustawienia zablokowane'"));
        QVERIFY(query.exec("create trigger t_ustawienia for ustawienia before insert or update as "
                           "begin exception e_ustawienia; end"));
        query.clear();
        program.closeDb();
    }
    program.startSchool();
    const QString path = program.installation.filePath(file);
    if (!file.isEmpty()) {
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
    }
    program.answers.then(ModalAnswers::pressOkInMessageBox());

    if (place == "diary") {
        program.named<QPushButton>("dueButton")->click();
        // Hidden as asked, though the next start will not know.
        QVERIFY(!program.named("duePanel")->isVisibleTo(program.app->Form1));
    } else if (place == "loans") {
        showPage(program, {{"fdf", "AdvSmoothTabPage4"}, {"AdvOfficePager2", "AdvOfficePager21"},
                           {"AdvOfficePager3", "loanOptionsPage"}});
        auto *period = program.named<QSpinBox>("loanPeriodBox");
        const int before = period->value();
        QCOMPARE(before, 14);
        period->setValue(before + 7);
        // A period that was not stored is not the one in force.
        QCOMPARE(period->value(), before);
    } else {
        showPage(program, {{"fdf", "AdvSmoothTabPage4"}, {"AdvOfficePager2", "backupPage"}});
        auto *keep = program.named<QSpinBox>("keepBackupsSpin");
        const int before = keep->value();
        keep->setValue(before + 1);
        QCOMPARE(keep->value(), before);
    }

    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(boxes[0].headline.startsWith(QStringLiteral("Nie udało się")), qPrintable(boxes[0].headline));
    if (file.isEmpty())
        QVERIFY2(boxes[0].details.contains(QStringLiteral("Ustawienia zablokowane")), qPrintable(boxes[0].details));
    else
        QVERIFY2(boxes[0].details.startsWith(QStringLiteral("Nie można zapisać ustawień w pliku „%1”").arg(QDir::toNativeSeparators(path))),
                 qPrintable(boxes[0].details));
}

QTEST_MAIN(TestSettingsWrites)
#include "tst_settingswrites.moc"
