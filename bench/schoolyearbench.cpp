// ferolin-schoolyearbench: the turn of the school year (SchoolYear::turnYear)
// of a school of 300 classes and 10,000 pupils, each class with its timetable
// rows, hours and file, against the bare statements that change the same rows
// (prepared once, one transaction per file) and the same files removed. Each
// run starts from a fresh copy of the school, untimed. Then the verified
// backup the window makes and waits for before the turn (rows counted,
// databases frozen, copied with their SHA-256, restored and checked) against
// the bare copy of the same two files with their SHA-256; and the longest
// stall of the window's thread while it waits for that backup, with its first
// step on the worker (as now) and on the window's thread (as before).
//   ferolin-schoolyearbench [--classes N] [--pupils N] [--runs N]

#include "backup.h"
#include "connection.h"
#include "installer.h"
#include "measure.h"
#include "schoolyear.h"
#include "timetablefiles.h"
#include "upgrades.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QThread>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// Classes whose promotion reaches this year leave the school. main raises --classes to at least
// this value, so each year 1 to 8 has a class.
constexpr int lastYear = 8;

// Years 1 to 8 in turn, so that an eighth of the classes leave.
QString symbolOf(int id)
{
    // Id 1 gives "1 gr1", id 8 gives "8 gr1" and id 9 gives "1 gr2": the year cycles every eight
    // ids, and the group number counts the cycles.
    return QStringLiteral("%1 gr%2").arg(1 + (id - 1) % lastYear).arg((id - 1) / lastYear + 1);
}

// Fills the main database and the hours database in one transaction each. Every class gets one
// klasy row, 16 planl rows, one godziny row in the hours database and a small timetable file;
// every pupil gets one uczniowie row. Values are bound positionally with addBindValue, so the
// calls for each row must follow the order of the placeholders.
void fillSchool(const QString &folder, int classes, int pupils)
{
    Connection main(QStringLiteral("bench-main"));
    main.setDatabase(folder + Setup::mainDatabaseFile);
    main.connect();
    Connection plan(QStringLiteral("bench-plan"));
    plan.setDatabase(folder + Setup::planDatabaseFile);
    plan.connect();
    QSqlDatabase db = main.sqlDatabase();
    QSqlDatabase hoursDb = plan.sqlDatabase();
    // Both transactions stay open to the end, where main commits before hours.
    db.transaction();
    hoursDb.transaction();
    QSqlQuery klasy(db);
    klasy.prepare(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"));
    QSqlQuery planl(db);
    planl.prepare(QStringLiteral("insert into planl (idp, pon) values (?, 'Matematyka')"));
    QSqlQuery godziny(hoursDb);
    godziny.prepare(QStringLiteral("insert into godziny (id, pon) values (?, '8:00')"));
    // The timetable folder must exist before the first file is opened for writing.
    QDir(folder).mkpath(timetableFolder);
    for (int id = 1; id <= classes; ++id) {
        klasy.addBindValue(id);
        klasy.addBindValue(symbolOf(id));
        exec(klasy);
        for (int row = 0; row < 16; ++row) {
            planl.addBindValue(id);
            exec(planl);
        }
        godziny.addBindValue(id);
        exec(godziny);
        // The file is closed when QFile leaves scope at the end of each pass.
        QFile file(timetableFile(folder, id));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write a timetable file");
        file.write("plan\n");
    }
    QSqlQuery uczniowie(db);
    uczniowie.prepare(QStringLiteral("insert into uczniowie (idu, nazwisko) values (?, ?)"));
    QSqlQuery ksiazki(db);
    ksiazki.prepare(QStringLiteral("insert into ksiazki (rid, tytul, wypoz) values (?, 'Lalka', 1)"));
    QSqlQuery wypozyczenia(db);
    wypozyczenia.prepare(QStringLiteral("insert into wypozyczenia (idk, iducz, uczen, klasa) "
                                        "values (?, (select max(rid) from uczniowie), 'Uczeń', ?)"));
    for (int pupil = 1; pupil <= pupils; ++pupil) {
        // Pupils spread over all classes in turn: with 300 classes, pupil 299 goes to class 300
        // and pupil 300 to class 1.
        const int classId = 1 + pupil % classes;
        uczniowie.addBindValue(classId);
        uczniowie.addBindValue(QStringLiteral("Uczeń %1").arg(pupil));
        exec(uczniowie);
        // Every tenth pupil has a book out.
        if (pupil % 10 == 0) {
            // The book's rid is the pupil's number. The loan names the highest rid that uczniowie
            // holds at that moment, and the class's symbol as text.
            ksiazki.addBindValue(pupil);
            exec(ksiazki);
            wypozyczenia.addBindValue(pupil);
            wypozyczenia.addBindValue(symbolOf(classId));
            exec(wypozyczenia);
        }
    }
    QSqlQuery generator(db);
    // Moves gen_klasy_id forward by the number of classes that were given explicit ids; the new
    // classes of a turn draw their ids from the same generator.
    generator.prepare(QStringLiteral("select gen_id(gen_klasy_id, %1) from rdb$database").arg(classes));
    exec(generator);
    generator.next(); // the engine draws the value as the row is fetched
    db.commit();
    hoursDb.commit();
}

// Builds the turn from the symbols alone. A class leaves when promote reports a year of lastYear
// or more, and its old symbol joins the new classes when promote reports year 1. Every class
// appears once in turn.classes, in id order.
SchoolYear::YearTurn turnOf(int classes)
{
    SchoolYear::YearTurn turn;
    turn.schoolYear = QStringLiteral("2025/2026");
    for (int id = 1; id <= classes; ++id) {
        const QString symbol = symbolOf(id);
        const SchoolYear::Promotion promotion = SchoolYear::promote(symbol);
        turn.classes.append({id, symbol, promotion.symbol, promotion.year >= lastYear});
        if (promotion.year == 1)
            turn.newClasses << symbol;
    }
    return turn;
}

// Removes the target first, since QFile::copy does not overwrite an existing file; a database that
// cannot be copied throws.
void copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to + timetableFolder);
    for (const QString &name : {Setup::mainDatabaseFile, Setup::planDatabaseFile})
        if (!QFile::copy(from + name, to + name))
            throw std::runtime_error("cannot copy the school");
    const QDir timetables(from + timetableFolder);
    for (const QString &name : timetables.entryList(QDir::Files))
        QFile::copy(timetables.filePath(name), to + timetableFolder + QLatin1Char('/') + name);
}

// The same rows changed by statements prepared once, and the same files removed.
void bareTurn(Connection &main, Connection &plan, const QString &folder, const SchoolYear::YearTurn &turn)
{
    // Each query is prepared once and run per class with positional binds, in three passes:
    // leavers, then renames, then new classes. Both transactions commit only after all three
    // passes.
    QSqlDatabase db = main.sqlDatabase();
    QSqlDatabase hoursDb = plan.sqlDatabase();
    db.transaction();
    hoursDb.transaction();
    QSqlQuery archive(db);
    archive.prepare(QStringLiteral("update uczniowie set absolwent_rok = ?, absolwent_klasa = ?, idu = null "
                                   "where idu = ?"));
    QSqlQuery deleteRows(db);
    deleteRows.prepare(QStringLiteral("delete from planl where idp = ?"));
    QSqlQuery deleteClass(db);
    deleteClass.prepare(QStringLiteral("delete from klasy where id = ?"));
    QSqlQuery deleteHours(hoursDb);
    deleteHours.prepare(QStringLiteral("delete from godziny where id = ?"));
    QSqlQuery rename(db);
    rename.prepare(QStringLiteral("update klasy set klasa = ? where id = ?"));
    QSqlQuery insertClass(db);
    insertClass.prepare(QStringLiteral("insert into klasy (id, klasa) values (gen_id(gen_klasy_id, 1), ?) returning id"));
    QSqlQuery insertRow(db);
    insertRow.prepare(QStringLiteral("insert into planl (idp) values (?)"));
    QList<QVariant> removed;
    // For a leaving class, its pupils are archived with the school year and the class's old symbol
    // and lose their idu; then its planl rows, its klasy row and its godziny row are deleted.
    for (const SchoolYear::ClassChange &change : turn.classes) {
        if (change.leaves) {
            archive.addBindValue(turn.schoolYear);
            archive.addBindValue(change.symbol);
            archive.addBindValue(change.id);
            exec(archive);
            // All three deletes take one bind, the class id, so one loop serves them.
            for (QSqlQuery *query : {&deleteRows, &deleteClass, &deleteHours}) {
                query->addBindValue(change.id);
                exec(*query);
            }
            removed << change.id;
        }
    }
    for (const SchoolYear::ClassChange &change : turn.classes) {
        if (!change.leaves) {
            rename.addBindValue(change.newSymbol);
            rename.addBindValue(change.id);
            exec(rename);
        }
    }
    // Each new class takes its id from the generator through returning. next() must be called
    // before value(0) can read that id, which then keys the class's 16 planl rows.
    for (const QString &symbol : turn.newClasses) {
        insertClass.addBindValue(symbol);
        exec(insertClass);
        insertClass.next();
        const QVariant id = insertClass.value(0);
        for (int row = 0; row < 16; ++row) {
            insertRow.addBindValue(id);
            exec(insertRow);
        }
    }
    db.commit();
    hoursDb.commit();
    // Timetable files are removed only after both commits, for the ids collected in the first
    // pass.
    for (const QVariant &id : std::as_const(removed))
        QFile::remove(timetableFile(folder, id));
}

// The backup's bare side: both database files copied chunk by chunk and
// hashed as they are read, the copies hashed again as a check reads them.
void bareCopy(const QString &from, const QString &to)
{
    // Each file is read in chunks of 1 << 20 = 1,048,576 bytes, and each chunk is written and
    // hashed in the same pass.
    QDir().mkpath(to);
    for (const QString &name : Backup::databaseFiles) {
        QFile in(from + name);
        QFile out(to + name);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot copy a database");
        QCryptographicHash hash(QCryptographicHash::Sha256);
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 20);
            out.write(chunk);
            hash.addData(chunk);
        }
        // Closing flushes the copy, so the read-back below sees every byte.
        out.close();
        QFile back(to + name);
        QCryptographicHash check(QCryptographicHash::Sha256);
        // Fails if the copy cannot be opened, cannot be read through, or hashes differently from
        // what was read.
        if (!back.open(QIODevice::ReadOnly) || !check.addData(&back) || check.result() != hash.result())
            throw std::runtime_error("the copy differs");
    }
}

QDateTime nextMoment()
{
    // Items are named by the second: each run its own.
    static QDateTime moment = QDateTime::currentDateTime();
    // The first call takes the start from the clock; each call then adds one second, so calls made
    // within one second still get distinct moments, and the sequence may run ahead of the clock.
    moment = moment.addSecs(1);
    return moment;
}

// The verified backup as the school year's window waits for it: the event
// loop runs while a thread makes it; its first step (the rows counted, the
// databases frozen) on that thread too, or before it on this one.
void waitedBackup(const QString &folder, const QString &backups, bool countHere)
{
    // With countHere, the Run is built here before the thread starts, so its first step blocks
    // this thread; otherwise the worker builds it.
    std::unique_ptr<Backup::Run> run;
    if (countHere)
        run = std::make_unique<Backup::Run>(folder, backups, nextMoment(), Schema::installationVersion());
    // Exceptions cannot cross threads. The worker stores any exception here, and it is rethrown on
    // this thread after the worker has ended.
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            if (!run)
                run = std::make_unique<Backup::Run>(folder, backups, nextMoment(), Schema::installationVersion());
            run->finish({});
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued, so quit runs on this thread's loop. If the worker finishes before exec starts, the
    // posted quit is still handled once the loop runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // The loop keeps handling events while the worker runs, which is what the heartbeat measures
    // stalls against.
    loop.exec();
    // Ensures the thread has ended before run is touched here.
    worker->wait();
    // The Run is destroyed on this thread, whichever thread built it.
    run.reset();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The turn of the school year against its bare statements"));
    parser.addHelpOption();
    const QCommandLineOption classesOption(QStringLiteral("classes"), QStringLiteral("Classes (300)."),
                                           QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption pupilsOption(QStringLiteral("pupils"), QStringLiteral("Pupils (10000)."),
                                          QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (5)."), QStringLiteral("N"),
                                        QStringLiteral("5"));
    parser.addOptions({classesOption, pupilsOption, runsOption});
    parser.process(app);
    // Values that are not numbers read as 0 and are raised to these floors: at least lastYear
    // classes, one pupil and one run.
    const int classes = std::max(lastYear, parser.value(classesOption).toInt());
    const int pupils = std::max(1, parser.value(pupilsOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    try {
        // The folder and everything in it are removed when dir leaves scope at the end of the try
        // block.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-schoolyearbench-XXXXXX"));
        // school is built once and never changed; each timed run works on a fresh copy in work.
        const QString school = dir.path() + QStringLiteral("/szkola/");
        const QString work = dir.path() + QStringLiteral("/praca/");
        QDir().mkpath(school);
        Setup::createDatabases(school);
        fillSchool(school, classes, pupils);
        const SchoolYear::YearTurn turn = turnOf(classes);

        Connection main(QStringLiteral("bench-turn-main"));
        main.setDatabase(work + Setup::mainDatabaseFile);
        Connection plan(QStringLiteral("bench-turn-plan"));
        plan.setDatabase(work + Setup::planDatabaseFile);
        // Closes both connections before the files under them are replaced, then reopens them on
        // the copy.
        const auto freshSchool = [&] {
            main.disconnect();
            plan.disconnect();
            copyFolder(school, work);
            main.connect();
            plan.connect();
        };
        // Keeps the counts of the last turnYear run for the report.
        SchoolYear::TurnOutcome outcome;
        const QList<Timing> timings =
            compare(runs, {{freshSchool, [&] { outcome = SchoolYear::turnYear(main, plan, work, turn); }},
                           {freshSchool, [&] { bareTurn(main, plan, work, turn); }}});
        const QString backups = dir.path() + QStringLiteral("/kopie/");
        // Empties the backup folder before each backup run, so every run starts with no backups in
        // place.
        const auto noBackups = [&] { QDir(backups).removeRecursively(); };
        const QList<Timing> backupTimings =
            compare(runs, {{noBackups, [&] { waitedBackup(work, backups, false); }},
                           {noBackups, [&] { bareCopy(work, backups + QStringLiteral("kopia/")); }}});
        Heartbeat heartbeat(&app);
        const double idleStall = idleStallMs(heartbeat, 500);
        // Each stall below comes from a single run, with the heartbeat restarted and the backup
        // folder emptied, so counting on the worker and counting here are measured under the same
        // conditions.
        noBackups();
        heartbeat.restart();
        waitedBackup(work, backups, false);
        const double workerStall = heartbeat.longestMs();
        noBackups();
        heartbeat.restart();
        waitedBackup(work, backups, true);
        const double countedHereStall = heartbeat.longestMs();
        noBackups();
        // Both connections close before the temporary folder is removed.
        main.disconnect();
        plan.disconnect();

        out() << "School year's turn: " << classes << " classes, " << pupils << " pupils, median of " << runs
              << " runs\n";
        out() << QStringLiteral("  classes promoted %1, leavers %2, classes removed %3, added %4\n")
                     .arg(outcome.promoted)
                     .arg(outcome.leavers)
                     .arg(outcome.removedClasses)
                     .arg(outcome.addedClasses);
        out() << QStringLiteral("  the turn (SchoolYear::turnYear): %1 ms\n").arg(timings.at(0).medianMs, 0, 'f', 1);
        out() << QStringLiteral("  the bare statements:             %1 ms\n").arg(timings.at(1).medianMs, 0, 'f', 1);
        // Above 1 means turnYear took longer than the bare statements.
        out() << QStringLiteral("  ratio: %1\n").arg(timings.at(0).medianMs / timings.at(1).medianMs, 0, 'f', 2);
        qint64 bytes = 0;
        // Sizes of the working copy's database files, reported in MB of 1,048,576 bytes.
        for (const QString &name : Backup::databaseFiles)
            bytes += QFileInfo(work + name).size();
        out() << QStringLiteral("The backup before the turn (databases of %1 MB), median of %2 runs\n")
                     .arg(double(bytes) / (1024 * 1024), 0, 'f', 1)
                     .arg(runs);
        out() << QStringLiteral("  verified backup (Backup::Run): %1 ms\n").arg(backupTimings.at(0).medianMs, 0, 'f', 1);
        out() << QStringLiteral("  bare copy with SHA-256:        %1 ms\n").arg(backupTimings.at(1).medianMs, 0, 'f', 1);
        out() << QStringLiteral("  ratio: %1\n")
                     .arg(backupTimings.at(0).medianMs / backupTimings.at(1).medianMs, 0, 'f', 2);
        out() << "Longest stall of the window's thread while it waits for the backup (one run each)\n";
        out() << QStringLiteral("  idle, for comparison:                 %1 ms\n").arg(idleStall, 0, 'f', 1);
        out() << QStringLiteral("  rows counted on the worker (now):     %1 ms\n").arg(workerStall, 0, 'f', 1);
        out() << QStringLiteral("  rows counted on the window's thread:  %1 ms\n").arg(countedHereStall, 0, 'f', 1);
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
