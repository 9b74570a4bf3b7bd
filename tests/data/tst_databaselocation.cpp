// Where an installation's databases are: the settings that choose embedded
// or server, and the checks that stop a server address, a database name or a
// login that cannot work before anything goes to the network.

#include "databaselocation.h"
#include "testhelpers.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using Ferolin::DatabaseLocation;
using Ferolin::ServerLogin;

// Each slot ending in _data builds a table of rows that QtTest runs, row by row, through the slot
// of the same name without that ending; the expected messages are matched by a part of their text,
// so wording around that part can change without breaking a row.
class TestDatabaseLocation : public QObject
{
    Q_OBJECT

private slots:
    void anInstallationWithoutSettingsIsEmbedded();
    void serverSettingsRoundTripKeepingTheRestOfTheFile();
    void damagedSettingsAreRefused_data();
    void damagedSettingsAreRefused();
    void serverAddresses_data();
    void serverAddresses();
    void databaseNames_data();
    void databaseNames();
    void logins_data();
    void logins();
    void connectionFailuresAreNamed_data();
    void connectionFailuresAreNamed();
};

// Three inputs must read as embedded: a folder with no settings file, a settings file holding only
// an unrelated key, and the same folder given with a trailing slash.
void TestDatabaseLocation::anInstallationWithoutSettingsIsEmbedded()
{
    QTemporaryDir dir;
    QCOMPARE(DatabaseLocation::read(dir.path()), DatabaseLocation::embedded());
    // A settings file of other things (the diary's) is still embedded.
    QSettings(DatabaseLocation::settingsFile(dir.path()), QSettings::IniFormat).setValue(QStringLiteral("pokazTerminy"), false);
    QCOMPARE(DatabaseLocation::read(dir.path() + QLatin1Char('/')), DatabaseLocation::embedded());
}

// The unrelated key is written before the server location so that the round trip also shows write
// leaves the rest of the file in place.
void TestDatabaseLocation::serverSettingsRoundTripKeepingTheRestOfTheFile()
{
    QTemporaryDir dir;
    QSettings(DatabaseLocation::settingsFile(dir.path()), QSettings::IniFormat).setValue(QStringLiteral("pokazTerminy"), false);

    const auto location = DatabaseLocation::onServer(QStringLiteral("serwer.szkola.local"), 3051,
                                                     QStringLiteral("ferolin_glowna"), QStringLiteral("ferolin_plany"));
    location.write(dir.path());
    QCOMPARE(DatabaseLocation::read(dir.path()), location);
    // A bool written through QSettings to an INI file comes back as the string "false", which is
    // why the expected value is a QString and not a bool.
    QCOMPARE(QSettings(DatabaseLocation::settingsFile(dir.path()), QSettings::IniFormat).value(QStringLiteral("pokazTerminy")),
             QVariant(QStringLiteral("false")));

    // Back to embedded: the server's keys go, nothing of them is left to mislead.
    DatabaseLocation::embedded().write(dir.path());
    QCOMPARE(DatabaseLocation::read(dir.path()), DatabaseLocation::embedded());
    // The file is read as raw bytes rather than through QSettings, so any leftover text of the
    // server keys, such as the main database name, would be found.
    QFile file(DatabaseLocation::settingsFile(dir.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("ferolin_glowna"));
}

// Each row is a whole settings file and a part of the message read must give: an unknown mode, a
// server without a host, a port that is a word, and no plan database.
void TestDatabaseLocation::damagedSettingsAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown mode") << "[baza_danych]\ntryb=chmura\n" << "nieznany sposób pracy z bazą danych „chmura”";
    QTest::newRow("server without host")
        << "[baza_danych]\ntryb=serwer\nbaza_glowna=a\nbaza_planow=b\n" << "Nie podano nazwy serwera";
    QTest::newRow("port not a number")
        << "[baza_danych]\ntryb=serwer\nserwer=s\nport=trzy\nbaza_glowna=a\nbaza_planow=b\n" << "Port serwera musi";
    QTest::newRow("plan database missing")
        << "[baza_danych]\ntryb=serwer\nserwer=s\nbaza_glowna=a\n" << "Nie podano nazwy bazy planów lekcji";
}

void TestDatabaseLocation::damagedSettingsAreRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QFile file(DatabaseLocation::settingsFile(dir.path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    // Reading the damaged file is expected to fail; the message errorOf gives must contain the
    // row's part and also name ferolin.ini, so the user knows which file to open.
    const QString message = errorOf([&] { DatabaseLocation::read(dir.path()); });
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("ferolin.ini")), qPrintable(message));
}

void TestDatabaseLocation::serverAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("problem"); // a part of it; empty when accepted

    // Rows with no port give 3050, so that is the default; the IPv4 row has spaces around it,
    // which must be trimmed, and IPv6 hosts come back without their brackets.
    QTest::newRow("name") << "serwer" << "serwer" << 3050 << "";
    QTest::newRow("name and port") << "serwer.szkola.local:3051" << "serwer.szkola.local" << 3051 << "";
    QTest::newRow("IPv4") << " 10.0.0.5:3050 " << "10.0.0.5" << 3050 << "";
    QTest::newRow("IPv6") << "[::1]:3052" << "::1" << 3052 << "";
    QTest::newRow("IPv6 without port") << "[fe80::1]" << "fe80::1" << 3050 << "";
    QTest::newRow("Polish letters") << "serwer-szkoła" << "" << 0 << "polskie litery";
    QTest::newRow("blank") << "serwer szkoly" << "" << 0 << "nie jest nazwą serwera";
    QTest::newRow("quote") << "serwer'x" << "" << 0 << "nie jest nazwą serwera";
    QTest::newRow("empty") << "" << "" << 0 << "Nie podano nazwy serwera";
    // Port 0 and port 70000 are both refused with the same message, as is a port written as a
    // word.
    QTest::newRow("port zero") << "serwer:0" << "" << 0 << "nie jest numerem portu";
    QTest::newRow("port too big") << "serwer:70000" << "" << 0 << "nie jest numerem portu";
    QTest::newRow("port word") << "serwer:abc" << "" << 0 << "nie jest numerem portu";
    QTest::newRow("unclosed IPv6") << "[::1:3050" << "" << 0 << "IPv6";
}

void TestDatabaseLocation::serverAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, problem);
    QString parsedHost;
    int parsedPort = 0;
    QString reason;
    // parseServer fills the host, port and reason through its reference arguments; a row is
    // expected to be accepted exactly when its problem column is empty.
    const bool accepted = DatabaseLocation::parseServer(text, parsedHost, parsedPort, reason);
    QCOMPARE(accepted, problem.isEmpty());
    if (accepted) {
        QCOMPARE(parsedHost, host);
        QCOMPARE(parsedPort, port);
    } else {
        QVERIFY2(reason.contains(problem), qPrintable(reason));
    }
}

// Names are checked through problem() on a server location; aliases, Unix paths and Windows paths
// with backslashes must all pass.
void TestDatabaseLocation::databaseNames_data()
{
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("problem");

    QTest::newRow("aliases") << "ferolin_glowna" << "ferolin_plany" << "";
    QTest::newRow("paths") << "/srv/firebird/dyrdb.fdb" << "/srv/firebird/plany.fdb" << "";
    QTest::newRow("Windows path") << "C:\\Bazy\\dyrdb.fdb" << "C:\\Bazy\\plany.fdb" << "";
    QTest::newRow("Polish letters") << "szkoła" << "plany" << "zawiera polskie litery";
    QTest::newRow("blank") << "baza szkoly" << "plany" << "zawiera odstęp";
    // This row shows the message names which of the two databases is at fault, here the plan
    // database.
    QTest::newRow("blank in the plan's") << "glowna" << "plany szkoly" << "Nazwa bazy planów lekcji „plany szkoly” zawiera odstęp";
    QTest::newRow("quote") << "baza'x" << "plany" << "niedozwolone znaki";
    QTest::newRow("empty") << "" << "plany" << "Nie podano nazwy głównej bazy danych";
    // "baza" and "BAZA" count as the same name, so the comparison of the two names ignores letter
    // case.
    QTest::newRow("the same twice") << "baza" << "BAZA" << "muszą mieć różne nazwy";
}

void TestDatabaseLocation::databaseNames()
{
    QFETCH(QString, main);
    QFETCH(QString, plan);
    QFETCH(QString, problem);
    // An empty problem() means the location is acceptable; otherwise the row's part must appear in
    // it.
    const QString found = DatabaseLocation::onServer(QStringLiteral("serwer"), 3050, main, plan).problem();
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

void TestDatabaseLocation::logins_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("problem");

    QTest::newRow("plain") << "SEKRETARIAT" << "tajne-Hasło1" << "";
    // The password limit is counted in bytes: 255 ASCII characters pass and 256 fail. The 200
    // copies of U+0142 also fail, since in UTF-8 each takes two bytes, 400 in all, while the
    // message still gives the count of characters, 200.
    QTest::newRow("200 characters") << "SYSDBA" << QString(200, QLatin1Char('x')) << "";
    QTest::newRow("255 bytes") << "SYSDBA" << QString(255, QLatin1Char('x')) << "";
    QTest::newRow("256 bytes") << "SYSDBA" << QString(256, QLatin1Char('x')) << "Hasło jest za długie (256 znaków)";
    QTest::newRow("200 Polish letters") << "SYSDBA" << QString(200, QChar(0x0142)) << "Hasło jest za długie (200 znaków)";
    QTest::newRow("quote in the user") << "o'brien" << "haslo" << "apostrof";
    QTest::newRow("Polish letter in the user") << "łucja" << "haslo" << "zawiera niedozwolone znaki";
    // A user name of 32 characters is too long; apostrophes and Polish letters in the user name
    // are refused with their own messages.
    QTest::newRow("user too long") << QString(32, QLatin1Char('a')) << "haslo" << "za długa";
    QTest::newRow("no user") << "" << "haslo" << "Nie podano nazwy użytkownika";
    QTest::newRow("no password") << "SYSDBA" << "" << "Nie podano hasła";
}

void TestDatabaseLocation::logins()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, problem);
    const QString found = Ferolin::loginProblem({user, password});
    if (problem.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found));
    } else {
        QVERIFY2(found.contains(problem), qPrintable(found));
        // Whenever a login is refused and a password was given, the message must not contain the
        // password itself.
        QVERIFY(password.isEmpty() || !found.contains(password));
    }
}

// Each row pairs the engine's text for one kind of failure with the part of the message the user
// must see; the last row is the fallback for text that matches none of the others.
void TestDatabaseLocation::connectionFailuresAreNamed_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("expected");
    // The engine's own words as the Firebird 3 client gives them.
    QTest::newRow("unknown host")
        << "Unable to complete network request to host \"x.invalid\".\nFailed to locate host machine."
        << "Nie znaleziono serwera „serwer”";
    QTest::newRow("closed port")
        << "Unable to complete network request to host \"127.0.0.1\".\nFailed to establish a connection."
        << "nie odpowiada na porcie 3051";
    QTest::newRow("login refused")
        << "Your user name and password are not defined. Ask your database administrator to set up a Firebird login."
        << "nieprawidłowa nazwa użytkownika lub hasło";
    QTest::newRow("no such database")
        << "I/O error during \"open\" operation for file \"baza\"\nError while trying to open file\nNo such file or directory"
        << "nie ma bazy danych „baza”";
    QTest::newRow("encryption")
        << "Client attempted to attach unencrypted but wire encryption is required" << "szyfrowania";
    QTest::newRow("place not allowed")
        << "Use of database at location /etc/x.fdb is not allowed by server configuration"
        << "nie pozwala na bazę danych „baza” w tym miejscu";
    QTest::newRow("anything else") << "Something new" << "Nie można połączyć się z bazą danych „baza”";
}

void TestDatabaseLocation::connectionFailuresAreNamed()
{
    QFETCH(QString, engine);
    QFETCH(QString, expected);
    // The host, port and database name passed here are the ones the expected messages quote, such
    // as port 3051 and „baza”.
    const QString message = Ferolin::serverConnectionMessage(engine, QStringLiteral("serwer"), 3051, QStringLiteral("baza"));
    QVERIFY2(message.contains(expected), qPrintable(message));
    // Whatever the recognised case, the engine's own text must stay at the very end of the
    // message.
    QVERIFY2(message.endsWith(engine), "the engine's words follow, for the administrator");
}

// GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDatabaseLocation)
#include "tst_databaselocation.moc"
