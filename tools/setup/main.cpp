// ferolin-setup FOLDER: lays out a new, empty installation of Ferolin.
// ferolin-setup --server HOST[:PORT] --main NAME --plan NAME [--user USER] --head NAME FOLDER:
// the same, with both databases made on a Firebird server and the school's
// first user, its head (role DYREKTOR), made there.
// ferolin-setup --join HOST[:PORT] --main NAME --plan NAME [--user USER] FOLDER:
// another computer of a school whose databases are on that server already:
// the same folder, pointing at them, once both answer as the program's.

#include "databaselocation.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "installer.h"
#include "privatefiles.h"
#include "schoolusers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

const char usage[] =
    "Użycie: ferolin-setup FOLDER\n"
    "        ferolin-setup --server SERWER[:PORT] --main NAZWA --plan NAZWA [--user UŻYTKOWNIK]\n"
    "                      --head DYREKTOR FOLDER\n"
    "        ferolin-setup --join SERWER[:PORT] --main NAZWA --plan NAZWA [--user UŻYTKOWNIK] FOLDER\n"
    "Tworzy w folderze FOLDER nową instalację programu Ferolin: puste bazy danych,\n"
    "foldery plany, dokumenty i moje dokumenty, program i jego pomoc.\n"
    "Z --server obie bazy danych powstają na serwerze Firebird 3 (NAZWA to alias z pliku\n"
    "databases.conf serwera albo ścieżka na serwerze), a folder zapamiętuje tylko, gdzie one są.\n"
    "Użytkownik (domyślnie SYSDBA) musi móc tworzyć bazy danych i konta na serwerze.\n"
    "DYREKTOR to nazwa nowego konta dyrektora szkoły, który potem sam zakłada konta\n"
    "pozostałym pracownikom; program nie pracuje jako SYSDBA.\n"
    "Z --join folder staje się instalacją kolejnego komputera szkoły, której bazy danych są już\n"
    "na serwerze: nie powstaje żadna baza. Obie bazy muszą odpowiadać na serwerze jako bazy\n"
    "programu Ferolin dla użytkownika (dowolne konto szkoły na serwerze, domyślnie SYSDBA).\n"
    "Hasła (użytkownika, potem nowego dyrektora przy --server) program czyta ze standardowego wejścia,\n"
    "po jednym w wierszu, i nigdzie ich nie zapisuje.\n";

// The password, read from the terminal without echo, or as the first line
// of standard input when that is not a terminal. Never an argument, which
// every user of the machine could read in the process list.
QString readPassword(QTextStream &in, const QString &prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        QTextStream(stderr) << prompt << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const QString line = in.readLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        QTextStream(stderr) << '\n';
    }
    return line;
}

struct Arguments
{
    QString folder;
    bool server = false;
    bool join = false;
    QString address;
    QString main;
    QString plan;
    QString user = QStringLiteral("SYSDBA");
    QString head;
};

bool parse(const QStringList &args, Arguments &parsed)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const auto value = [&](QString &into) {
            if (i + 1 >= args.size())
                return false;
            into = args.at(++i);
            return true;
        };
        if (arg == QLatin1String("--server") || arg == QLatin1String("--join")) {
            if (parsed.server || parsed.join)
                return false;
            (arg == QLatin1String("--server") ? parsed.server : parsed.join) = true;
            if (!value(parsed.address))
                return false;
        } else if (arg == QLatin1String("--main")) {
            if (!value(parsed.main))
                return false;
        } else if (arg == QLatin1String("--plan")) {
            if (!value(parsed.plan))
                return false;
        } else if (arg == QLatin1String("--user")) {
            if (!value(parsed.user))
                return false;
        } else if (arg == QLatin1String("--head")) {
            if (!value(parsed.head))
                return false;
        } else if (arg.startsWith(QLatin1Char('-')) || !parsed.folder.isEmpty()) {
            return false;
        } else {
            parsed.folder = arg;
        }
    }
    if (parsed.folder.isEmpty())
        return false;
    // The server's options belong with --server only, and it needs both names.
    if (parsed.server)
        return !parsed.main.isEmpty() && !parsed.plan.isEmpty() && !parsed.head.isEmpty();
    // Joining makes nobody: the school's head is there already.
    if (parsed.join)
        return !parsed.main.isEmpty() && !parsed.plan.isEmpty() && parsed.head.isEmpty();
    return parsed.main.isEmpty() && parsed.plan.isEmpty() && parsed.user == QLatin1String("SYSDBA")
           && parsed.head.isEmpty();
}

// The server's address and the two names, checked before any password is
// asked for.
Ferolin::DatabaseLocation serverLocation(const Arguments &args)
{
    QString host;
    int port = 0;
    QString problem;
    if (!Ferolin::DatabaseLocation::parseServer(args.address, host, port, problem))
        throw Ferolin::Setup::SetupError(problem);
    const auto location = Ferolin::DatabaseLocation::onServer(host, port, args.main, args.plan);
    if (const QString problem = location.problem(); !problem.isEmpty())
        throw Ferolin::Setup::SetupError(problem);
    return location;
}

QString passwordPrompt(const QString &user, const Ferolin::DatabaseLocation &location)
{
    return QStringLiteral("Hasło użytkownika %1 na serwerze %2: ").arg(user, location.host());
}

} // namespace

int main(int argc, char *argv[])
{
    // An installation holds personal data: private whatever the umask.
    Ferolin::PrivateFiles::restrictNewFiles();
    Ferolin::Firebird::restartWithUtf8FileNames(argv);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    Arguments args;
    if (!parse(app.arguments().mid(1), args)) {
        err << usage;
        return 2;
    }

    try {
        QStringList made;
        if (args.server) {
            const auto location = serverLocation(args);
            // The head's name is checked before any password is asked for.
            if (const QString problem = Ferolin::SchoolUsers::newUserProblem(args.head, QStringLiteral("x"),
                                                                             QStringLiteral("x"));
                !problem.isEmpty())
                throw Ferolin::Setup::SetupError(problem);
            QTextStream in(stdin);
            const Ferolin::ServerLogin login{args.user, readPassword(in, passwordPrompt(args.user, location))};
            const QString headPassword = readPassword(in, QStringLiteral("Hasło nowego dyrektora %1: ").arg(args.head));
            if (isatty(STDIN_FILENO)) {
                const QString repeated = readPassword(in, QStringLiteral("To samo hasło jeszcze raz: "));
                if (const QString problem = Ferolin::SchoolUsers::newPasswordProblem(headPassword, repeated);
                    !problem.isEmpty())
                    throw Ferolin::Setup::SetupError(problem);
            }
            const Ferolin::ServerLogin head{args.head.toUpper(), headPassword};
            made = Ferolin::Setup::installOnServer(args.folder, QCoreApplication::applicationDirPath(), location, login,
                                                   head);
            out << "Utworzono na serwerze " << location.host() << " (port " << location.port() << ") bazy danych "
                << location.mainDatabase() << " i " << location.planDatabase() << " oraz konto dyrektora " << head.user
                << ".\n";
        } else if (args.join) {
            const auto location = serverLocation(args);
            QTextStream in(stdin);
            const Ferolin::ServerLogin login{args.user, readPassword(in, passwordPrompt(args.user, location))};
            made = Ferolin::Setup::joinServer(args.folder, QCoreApplication::applicationDirPath(), location, login);
            out << "Bazy danych " << location.mainDatabase() << " i " << location.planDatabase() << " na serwerze "
                << location.host() << " (port " << location.port()
                << ") odpowiadają; nie utworzono żadnej bazy danych.\n";
        } else {
            made = Ferolin::Setup::install(args.folder, QCoreApplication::applicationDirPath());
        }
        out << "Utworzono nową instalację Ferolin w " << QDir::toNativeSeparators(QDir(args.folder).absolutePath())
            << ":\n";
        for (const QString &path : made)
            out << "  " << QDir::toNativeSeparators(path) << '\n';
        return 0;
    } catch (const Ferolin::DbError &e) {
        err << "ferolin-setup: " << e.message() << '\n';
    } catch (const std::exception &e) {
        err << "ferolin-setup: " << QString::fromUtf8(e.what()) << '\n';
    }
    return 1;
}
