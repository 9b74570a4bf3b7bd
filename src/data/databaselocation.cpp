/*
 * Validates, stores and loads where an installation's two databases live, and turns server
 * addresses, logins and engine failures into checks and messages for the user. embedded() and
 * onServer() build locations without checking them; problem() runs the host, port and name helpers
 * in turn and returns the first complaint. read() loads the group from ferolin.ini and throws
 * unless the result passes problem(), while write() hands the keys to writeSettings.
 * parseServer(), loginProblem() and serverConnectionMessage() stand apart, used before a
 * connection is tried and after one fails.
 */
#include "databaselocation.h"

#include "dberror.h"
#include "settingsfile.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>

namespace Ferolin {

namespace {

// Group, key and mode names shared by read() and write(); changing one means existing settings
// files no longer read as before.
const QString group = QStringLiteral("baza_danych");
const QString modeKey = QStringLiteral("tryb");
const QString hostKey = QStringLiteral("serwer");
const QString portKey = QStringLiteral("port");
const QString mainKey = QStringLiteral("baza_glowna");
const QString planKey = QStringLiteral("baza_planow");
const QString embeddedMode = QStringLiteral("wbudowana");
const QString serverMode = QStringLiteral("serwer");

// Anything above 0x7e counts as non-ASCII, so Polish letters fail; used to pick the more specific
// message.
bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7e)
            return false;
    }
    return true;
}

QString hostProblem(const QString &host)
{
    if (host.isEmpty())
        return QStringLiteral("Nie podano nazwy serwera baz danych.");
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    if (host.contains(QLatin1Char(':')) ? ipv6.match(host).hasMatch() : name.match(host).hasMatch())
        return {};
    if (!isAscii(host))
        return QStringLiteral("Nazwa serwera „%1” zawiera polskie litery lub inne znaki, których nie ma w nazwach "
                              "komputerów w sieci. Wpisz nazwę serwera bez polskich znaków albo jego adres IP.")
            .arg(host);
    return QStringLiteral("„%1” nie jest nazwą serwera: nazwa może zawierać tylko litery bez polskich znaków, "
                          "cyfry, kropki i myślniki (bez odstępów).")
        .arg(host);
}

// which names the database in each message. The checks run in this order, so a name with both a
// space and a Polish letter gets the space message.
QString databaseNameProblem(const QString &name, const QString &which)
{
    if (name.isEmpty())
        return QStringLiteral("Nie podano nazwy %1 na serwerze.").arg(which);
    if (name.contains(QRegularExpression(QStringLiteral("\\s"))))
        return QStringLiteral("Nazwa %1 „%2” zawiera odstęp. Serwer przekazuje nazwę dalej jako nazwę pliku, "
                              "więc odstępy i polskie litery nie są dozwolone: użyj aliasu z pliku databases.conf "
                              "serwera, złożonego z liter bez polskich znaków, cyfr i znaków _ - . /")
            .arg(which, name);
    if (!isAscii(name))
        return QStringLiteral("Nazwa %1 „%2” zawiera polskie litery lub inne znaki spoza alfabetu łacińskiego. "
                              "Użyj aliasu z pliku databases.conf serwera, złożonego z liter bez polskich znaków, "
                              "cyfr i znaków _ - . /")
            .arg(which, name);
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_.:/\\\\-]+$"));
    if (!allowed.match(name).hasMatch() || name.size() > 255)
        return QStringLiteral("Nazwa %1 „%2” zawiera niedozwolone znaki: dozwolone są litery bez polskich znaków, "
                              "cyfry i znaki _ - . /")
            .arg(which, name);
    return {};
}

} // namespace

DatabaseLocation DatabaseLocation::embedded()
{
    // Default members: no server, defaultPort, empty host and names.
    return {};
}

DatabaseLocation DatabaseLocation::onServer(const QString &host, int port, const QString &mainDatabase,
                                            const QString &planDatabase)
{
    // Nothing is checked here; problem() does that, so an unusable location can be built.
    DatabaseLocation location;
    location.m_server = true;
    location.m_host = host;
    location.m_port = port;
    location.m_mainDatabase = mainDatabase;
    location.m_planDatabase = planDatabase;
    return location;
}

QString DatabaseLocation::problem() const
{
    if (!m_server)
        return {};
    if (const QString problem = hostProblem(m_host); !problem.isEmpty())
        return problem;
    // read() passes an unparsable port as 0, which lands here.
    if (m_port < 1 || m_port > 65535)
        return QStringLiteral("Port serwera musi być liczbą od 1 do 65535 (zwykle 3050).");
    if (const QString problem = databaseNameProblem(m_mainDatabase, QStringLiteral("głównej bazy danych"));
        !problem.isEmpty())
        return problem;
    if (const QString problem = databaseNameProblem(m_planDatabase, QStringLiteral("bazy planów lekcji"));
        !problem.isEmpty())
        return problem;
    // Names differing only in case count as equal: "szkola" and "SZKOLA" are refused.
    if (m_mainDatabase.compare(m_planDatabase, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Główna baza danych i baza planów lekcji muszą mieć różne nazwy.");
    return {};
}

QString DatabaseLocation::settingsFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("ferolin.ini"));
}

DatabaseLocation DatabaseLocation::read(const QString &folder)
{
    const QString file = settingsFile(folder);
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(group);
    // A missing key reads as embedded; spaces are trimmed but case is kept, so "Serwer" throws.
    const QString mode = ini.value(modeKey, embeddedMode).toString().trimmed();
    if (mode == embeddedMode)
        return embedded();
    if (mode != serverMode) {
        throw DbError(QStringLiteral("Plik ustawień %1 podaje nieznany sposób pracy z bazą danych „%2” "
                                     "(dozwolone: %3 albo %4).")
                          .arg(QDir::toNativeSeparators(file), mode, embeddedMode, serverMode));
    }
    bool portRead = true;
    const QVariant portValue = ini.value(portKey, defaultPort);
    // A missing key gives defaultPort; text that is not a number becomes 0 below, so problem()
    // reports it rather than the default quietly replacing it.
    const int port = portValue.toString().trimmed().toInt(&portRead);
    const DatabaseLocation location = onServer(ini.value(hostKey).toString().trimmed(), portRead ? port : 0,
                                               ini.value(mainKey).toString().trimmed(),
                                               ini.value(planKey).toString().trimmed());
    // So a server location returned by read() always passes problem().
    if (const QString problem = location.problem(); !problem.isEmpty())
        throw DbError(QStringLiteral("Plik ustawień %1 nie wskazuje poprawnie serwera baz danych:\n%2")
                          .arg(QDir::toNativeSeparators(file), problem));
    return location;
}

void DatabaseLocation::write(const QString &folder) const
{
    const auto key = [](const QString &name) { return group + QLatin1Char('/') + name; };
    // Keys carry the group prefix, e.g. baza_danych/serwer. An embedded location lists only the
    // mode; a server one adds host, port and both names.
    QList<std::pair<QString, QVariant>> values{{key(modeKey), m_server ? serverMode : embeddedMode}};
    if (m_server)
        values << std::pair<QString, QVariant>{key(hostKey), m_host} << std::pair<QString, QVariant>{key(portKey), m_port}
               << std::pair<QString, QVariant>{key(mainKey), m_mainDatabase}
               << std::pair<QString, QVariant>{key(planKey), m_planDatabase};
    writeSettings(settingsFile(folder), values, group);
}

bool DatabaseLocation::parseServer(const QString &text, QString &host, int &port, QString &problem)
{
    // host is set on every path and problem on every return, empty on success.
    const QString trimmed = text.trimmed();
    QString portText;
    // For "[::1]:3051" close is 4, host "::1", port text "3051"; for "[::1]" the index after ']'
    // lies past the end, mid() gives a null string and the default port stays.
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        host = trimmed.mid(1, close - 1);
        if (close < 0 || (close + 1 < trimmed.size() && trimmed.at(close + 1) != QLatin1Char(':'))) {
            problem = QStringLiteral("„%1” nie jest adresem serwera (adres IPv6 podaje się tak: [::1]:3050).").arg(text);
            return false;
        }
        portText = trimmed.mid(close + 2);
    } else if (trimmed.count(QLatin1Char(':')) == 1) {
        // Exactly one colon means HOST:PORT, as "srv:3051"; more colons without brackets, as a
        // bare "::1", make the whole text the host with the default port.
        host = trimmed.section(QLatin1Char(':'), 0, 0);
        portText = trimmed.section(QLatin1Char(':'), 1);
    } else {
        host = trimmed;
    }
    port = defaultPort;
    if (!portText.isNull()) {
        bool ok = false;
        port = portText.toInt(&ok);
        // The port is checked before the host, so "srv:70000" reports the port.
        if (!ok || port < 1 || port > 65535) {
            problem = QStringLiteral("„%1” nie jest numerem portu: port serwera to liczba od 1 do 65535 (zwykle 3050).")
                          .arg(portText);
            return false;
        }
    }
    problem = hostProblem(host);
    return problem.isEmpty();
}

QString loginProblem(const ServerLogin &login)
{
    if (login.user.isEmpty())
        return QStringLiteral("Nie podano nazwy użytkownika.");
    // A letter then up to 30 letters, digits, _ or $: at most 31 characters. A failed match
    // reports length first, so a 40-character name with a space gets the length message.
    static const QRegularExpression userName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!userName.match(login.user).hasMatch()) {
        if (login.user.size() > 31)
            return QStringLiteral("Nazwa użytkownika jest za długa: może mieć najwyżej 31 znaków.");
        return QStringLiteral("Nazwa użytkownika „%1” zawiera niedozwolone znaki (na przykład apostrof, odstęp albo "
                              "polską literę): dozwolone są litery bez polskich znaków, cyfry i znak _, a pierwszy "
                              "znak musi być literą.")
            .arg(login.user);
    }
    // The byte-limit message below counts characters: 200 Polish letters are 400 bytes, refused as
    // 200 characters.
    if (login.password.isEmpty())
        return QStringLiteral("Nie podano hasła.");
    // The engine takes at most 255 bytes of a password in UTF-8; a longer one
    // would be cut without a word and never match.
    if (login.password.toUtf8().size() > 255)
        return QStringLiteral("Hasło jest za długie (%1 znaków): serwer przyjmuje hasło najwyżej 255-bajtowe, czyli "
                              "do 255 znaków bez polskich liter (polska litera liczy się podwójnie).")
            .arg(login.password.size());
    return {};
}

QString serverConnectionMessage(const QString &engineMessage, const QString &host, int port, const QString &database)
{
    const auto says = [&](const char *words) { return engineMessage.contains(QLatin1String(words), Qt::CaseInsensitive); };
    QString message;
    // Substrings are tested case-insensitively in this order and the first hit wins: text with
    // both "Connection refused" and "encryption" reads as a server not answering; text matching
    // none gets the general message.
    if (says("Failed to locate host machine") || says("host not found"))
        message = QStringLiteral("Nie znaleziono serwera „%1”: żaden komputer w sieci nie ma takiej nazwy. Sprawdź "
                                 "nazwę serwera w ustawieniach instalacji.")
                      .arg(host);
    else if (says("Failed to establish a connection") || says("Connection refused") || says("timed out"))
        message = QStringLiteral("Serwer baz danych %1 nie odpowiada na porcie %2: serwer Firebird jest wyłączony, "
                                 "port jest zamknięty albo zablokowany przez zaporę sieciową.")
                      .arg(host)
                      .arg(port);
    else if (says("user name and password are not defined"))
        message = QStringLiteral("Serwer %1 odrzucił logowanie: nieprawidłowa nazwa użytkownika lub hasło.").arg(host);
    else if (says("wire encryption") || says("encryption"))
        message = QStringLiteral("Serwer %1 i program nie uzgodniły szyfrowania połączenia; połączenie bez szyfrowania "
                                 "nie jest dozwolone.")
                      .arg(host);
    else if (says("not allowed by server configuration"))
        message = QStringLiteral("Serwer %1 nie pozwala na bazę danych „%2” w tym miejscu: podaj alias z pliku "
                                 "databases.conf serwera albo folder dozwolony ustawieniem DatabaseAccess.")
                      .arg(host, database);
    else if (says("No such file") || says("not a valid database") || says("I/O error") || says("unavailable database"))
        message = QStringLiteral("Na serwerze %1 nie ma bazy danych „%2” albo serwer nie może jej otworzyć. Sprawdź "
                                 "jej nazwę (alias w pliku databases.conf serwera).")
                      .arg(host, database);
    else if (says("connection shutdown") || says("Error reading data") || says("Error writing data"))
        message = QStringLiteral("Połączenie z serwerem %1 zostało przerwane.").arg(host);
    else
        message = QStringLiteral("Nie można połączyć się z bazą danych „%1” na serwerze %2 (port %3).")
                      .arg(database, host)
                      .arg(port);
    // The engine's own text always follows after a blank line.
    return message + QStringLiteral("\n\nKomunikat serwera: ") + engineMessage;
}

} // namespace Ferolin
