// A process that the tests kill at a chosen moment, as a power cut or the
// system's SIGKILL would end the program:
//   processcutter restore <backup> <installation> <step>
//       restores the backup and is killed after that step of the file swap;
//   processcutter freeze <database>
//       freezes the database for a backup and is killed while it is frozen;
//   processcutter backup <installation> <folder>
//       makes a backup, for a kill from outside at any moment;
//   processcutter turn <installation>
//       turns the school year of every class, clearing the timetables, and
//       is killed once the records are committed, before the timetables go;
//   processcutter move <installation> <host> <port> <user> <password> <main> <plan>
//       moves the installation onto the server and is killed once both
//       databases are there, before they are compared and the settings
//       written;
//   processcutter start <installation> <folder>
//       what start-up does first (recovery, thaw, sweep), then prints each
//       database's backup state and what the folders hold.

#include "backup.h"
#include "connection.h"
#include "schoolyear.h"
#include "servermove.h"
#include "timetables.h"
#include "upgrades.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "firebirdtools.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

using namespace Ferolin;

int main(int argc, char *argv[])
{
    // A lock table of its own: a process killed in the middle of the
    // engine's work can leave a shared table half-written, and the tests
    // running beside it (which share theirs) would abort on it. The files
    // are free of the engine's file lock once this process is gone.
    QTemporaryDir lockFolder(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath()))
                                 .filePath(QStringLiteral("ferolin-cutter-XXXXXX")));
    if (lockFolder.isValid())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lockFolder.path()));
    Firebird::prepareEnvironment();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    try {
        if (arguments.size() == 5 && arguments[1] == QLatin1String("restore")) {
            const int cutAfter = arguments[4].toInt();
            Backup::setSwapStepHook([cutAfter](int step) {
                if (step == cutAfter)
                    std::raise(SIGKILL);
            });
            Backup::restore(arguments[2], arguments[3], QDateTime(QDate(2026, 12, 20), QTime(9, 0)), 1000, {});
            return 0;
        }
        if (arguments.size() == 4 && arguments[1] == QLatin1String("backup")) {
            Backup::Run run(arguments[2], arguments[3], QDateTime::currentDateTime(), 0);
            run.finish({});
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == QLatin1String("turn")) {
            Connection main(QStringLiteral("main"));
            main.setDatabase(arguments[2] + QLatin1Char('/') + Schema::mainDatabaseFile);
            main.connect();
            Connection plan(QStringLiteral("plan"));
            plan.setDatabase(arguments[2] + QLatin1Char('/') + Schema::planDatabaseFile);
            plan.connect();
            SchoolYear::YearTurn turn;
            turn.schoolYear = QStringLiteral("2025/2026");
            turn.clearTimetables = true;
            main.run(QStringLiteral("select id, klasa from klasy"), {}, [&](QSqlQuery &query) {
                while (query.next()) {
                    const QString symbol = query.value(1).toString();
                    turn.classes.append({query.value(0), symbol, SchoolYear::promote(symbol).symbol, false});
                }
            });
            Timetables::setBeforeDropHook([] { std::raise(SIGKILL); });
            SchoolYear::turnYear(main, plan, arguments[2] + QLatin1Char('/'), turn);
            return 0;
        }
        if (arguments.size() == 9 && arguments[1] == QLatin1String("move")) {
            const DatabaseLocation target =
                DatabaseLocation::onServer(arguments[3], arguments[4].toInt(), arguments[7], arguments[8]);
            ServerLogin login;
            login.user = arguments[5];
            login.password = arguments[6];
            moveToServer(arguments[2], target, login, [](int, const QString &step) {
                if (step.contains(Schema::planDatabaseFile) && step.startsWith(QStringLiteral("Porównywanie")))
                    std::raise(SIGKILL);
            });
            return 0;
        }
        if (arguments.size() == 4 && arguments[1] == QLatin1String("start")) {
            const QString said = Backup::recoverInterruptedWork(arguments[2]);
            const QStringList thawed = Backup::thawInterruptedBackups(arguments[2]).files;
            const QStringList swept = Backup::sweepLeftovers(arguments[2], arguments[3]);
            std::printf("said: %s\nthawed: %s\nswept: %s\n", qPrintable(said), qPrintable(thawed.join(", ")),
                        qPrintable(swept.join(", ")));
            for (const QString &name : Backup::databaseFiles)
                std::printf("%s: state %d\n", qPrintable(name),
                            Firebird::backupState(arguments[2] + QLatin1Char('/') + name).value_or(-1));
            return 0;
        }
        if (arguments.size() == 3 && arguments[1] == QLatin1String("freeze")) {
            Firebird::Attachment database(arguments[2]);
            database.execute(QStringLiteral("alter database begin backup"));
            if (database.integer(QStringLiteral("select mon$backup_state from mon$database")) != 1)
                return 3;
            std::raise(SIGKILL);
        }
    } catch (const DbError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 2;
    }
    return 1;
}
