// A process that the tests kill at a chosen moment, as a power cut or the
// system's SIGKILL would end the program:
//   processcutter restore <backup> <installation> <step>
//       restores the backup and is killed after that step of the file swap;
//   processcutter freeze <database>
//       freezes the database for a backup and is killed while it is frozen;
//   processcutter backup <installation> <folder>
//       makes a backup, for a kill from outside at any moment;
//   processcutter start <installation> <folder>
//       what start-up does first (recovery, thaw, sweep), then prints each
//       database's backup state and what the folders hold.

#include "backup.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "firebirdtools.h"

#include <QCoreApplication>
#include <QDateTime>

#include <csignal>
#include <cstdio>

using namespace Ferolin;

int main(int argc, char *argv[])
{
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
