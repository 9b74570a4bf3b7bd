// The restore's file swap and what start-up does about work the program's
// end cut short. The swap is written down in a journal beside the data before
// its first rename, so that whatever moment stops it, the next start can
// finish it or undo it: the data is always whole, the backup's or the previous.

#include "backup.h"
#include "backupfiles.h"
#include "firebirdservices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>

#include <functional>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace Ferolin::Backup {

using namespace Files;

namespace {

const QString journalName = QStringLiteral(".przywracanie.dziennik");
const QString freshSuffix = QStringLiteral(".nowy");
const QByteArray journalHeader = "ferolin-przywracanie 1";

SwapStepHook &stepHook()
{
    static SwapStepHook hook;
    return hook;
}

void stepDone(int step)
{
    if (stepHook())
        stepHook()(step);
}

void report(const Progress &progress, int percent, const QString &step)
{
    if (progress)
        progress(percent, step);
}

// One rename of the swap, both names relative to the installation.
struct Move
{
    QString from;
    QString to;
};

QByteArray encoded(const QString &text)
{
    return text.toUtf8().toPercentEncoding("/ .-");
}

QString decoded(const QByteArray &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// What a restore is about to do, written before it does it.
struct Journal
{
    QString item;   // the backup's folder
    QString safety; // the folder the previous data goes to, relative
    QList<Move> moves;
    bool undoing = false; // a failed rename: the moves go back
    // The swap puts a compacted main database in place of the installation's
    // own (compactMainDatabase), not a backup.
    bool compacting = false;

    // Written whole or not at all (a new name renamed over), and on the
    // medium, folder entry included, before it returns.
    void write(const QDir &program) const
    {
        QByteArray text = journalHeader + '\n';
        text += "kopia " + encoded(item) + '\n';
        text += "zabezpieczenie " + encoded(safety) + '\n';
        for (const Move &move : moves)
            text += "przeniesienie " + encoded(move.from) + ' ' + encoded(move.to) + '\n';
        if (compacting)
            text += "zageszczanie\n";
        if (undoing)
            text += "wycofywanie\n";
        const QString path = program.filePath(journalName);
        const QString fresh = path + freshSuffix;
        writeFile(fresh, text);
        stepDone(-1);
        if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
            QFile::remove(fresh);
            fail(QStringLiteral("Nie można zapisać dziennika przywracania „%1”.").arg(native(path)));
        }
        syncFolder(program.path());
    }

    // Empty when there is none; throws DbError when it cannot be read.
    static std::optional<Journal> read(const QDir &program)
    {
        const QString path = program.filePath(journalName);
        if (!present(path))
            return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("Nie można odczytać dziennika przywracania „%1”.").arg(native(path)));
        const QList<QByteArray> lines = file.readAll().split('\n');
        if (lines.value(0) != journalHeader)
            fail(QStringLiteral("Dziennik przywracania „%1” jest uszkodzony.").arg(native(path)));
        Journal journal;
        for (const QByteArray &line : lines.mid(1)) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields[0] == "kopia" && fields.size() == 2)
                journal.item = decoded(fields[1]);
            else if (fields[0] == "zabezpieczenie" && fields.size() == 2)
                journal.safety = decoded(fields[1]);
            else if (fields[0] == "przeniesienie" && fields.size() == 3)
                journal.moves.append({decoded(fields[1]), decoded(fields[2])});
            else if (fields[0] == "wycofywanie")
                journal.undoing = true;
            else if (fields[0] == "zageszczanie")
                journal.compacting = true;
            else if (!line.isEmpty())
                fail(QStringLiteral("Dziennik przywracania „%1” jest uszkodzony.").arg(native(path)));
        }
        if (journal.moves.isEmpty() || journal.safety.isEmpty())
            fail(QStringLiteral("Dziennik przywracania „%1” jest uszkodzony.").arg(native(path)));
        return journal;
    }
};

// One rename, never over an existing name, made durable in both folders.
bool moveNow(const QDir &program, const Move &move)
{
    const QString from = program.filePath(move.from);
    const QString to = program.filePath(move.to);
    if (present(to) || !QDir().rename(from, to))
        return false;
    syncFolder(QFileInfo(from).absolutePath());
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool fromStaging(const Move &move)
{
    return move.from.startsWith(stagingName + QLatin1Char('/'));
}

// A previous file went aside when it is in the safety folder (made empty
// for this swap), whatever took its name since; the backup's file is in
// place when it has left the working folder.
bool isDone(const QDir &program, const Move &move)
{
    const bool arrived = present(program.filePath(move.to));
    return fromStaging(move) ? arrived && !present(program.filePath(move.from)) : arrived;
}

// Puts back every move made, newest first. Returns whether all the previous
// data is back in place.
bool undoMoves(const QDir &program, const QList<Move> &moves)
{
    bool whole = true;
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const Move &move = moves[i];
        if (isDone(program, move)) {
            if (!moveNow(program, {move.to, move.from}))
                whole = false;
        } else if (!fromStaging(move) && !present(program.filePath(move.from))) {
            whole = false; // a previous file neither here nor there: not this program's to guess
        }
    }
    return whole;
}

// Where the previous data and the backup's files are now, for a user who
// must put them in place by hand.
QStringList whereEverythingIs(const QDir &program, const Journal &journal)
{
    QStringList lines;
    for (const Move &move : journal.moves) {
        const bool previous = !fromStaging(move);
        const QString name = previous ? move.from : move.to;
        QString at;
        if (previous)
            at = present(program.filePath(move.to)) ? move.to : move.from;
        else
            at = present(program.filePath(move.from)) ? move.from : move.to;
        const QString where = native(program.filePath(at));
        lines << (previous ? QStringLiteral("„%1” sprzed przywracania jest w „%2”")
                           : QStringLiteral("„%1” z kopii jest w „%2”"))
                     .arg(name, where);
    }
    return lines;
}

// The swap is over, one way or the other: the journal goes first, then the
// working folder and an empty safety folder (afterJournal runs between).
void closeJournal(const QDir &program, const Journal &journal, const std::function<void()> &afterJournal = {})
{
    QFile::remove(program.filePath(journalName));
    syncFolder(program.path());
    if (afterJournal)
        afterJournal();
    QDir(program.filePath(stagingName)).removeRecursively();
    QDir(program.path()).rmdir(journal.safety);
}

QString itemMoment(const QString &item)
{
    const QString name = QFileInfo(item).fileName();
    const QDateTime madeAt = QDateTime::fromString(name.mid(name.indexOf(QLatin1Char('-')) + 1), nameStamp);
    return madeAt.isValid() ? QStringLiteral("z %1").arg(madeAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")))
                            : QStringLiteral("„%1”").arg(native(item));
}

bool databasesPresent(const QDir &program)
{
    for (const QString &name : databaseFiles)
        if (!QFileInfo::exists(program.filePath(name)))
            return false;
    return true;
}

// Puts the staged files of those names in place of the installation's: the
// current ones (and a delta file a backup that never ended left beside a
// database) step aside into the journal's safety folder. Written down first,
// so that a cut at any rename is finished or undone at the next start. From
// the journal on, the staging folder is the journal's (dropStaging dismissed).
void swapStaged(const QDir &program, Journal &journal, const QStringList &names,
                QScopeGuard<std::function<void()>> &dropStaging)
{
    if (!QDir().mkpath(program.filePath(journal.safety)))
        fail(QStringLiteral("Nie można utworzyć folderu „%1” na kopię bieżących danych.")
                 .arg(native(program.filePath(journal.safety))));
    QStringList aside = names;
    for (const QString &name : databaseFiles)
        if (names.contains(name))
            aside << name + QStringLiteral(".delta");
    for (const QString &name : aside)
        if (present(program.filePath(name)))
            journal.moves.append({name, journal.safety + QLatin1Char('/') + name});
    for (const QString &name : names)
        journal.moves.append({stagingName + QLatin1Char('/') + name, name});
    try {
        journal.write(program);
    } catch (...) {
        QDir(program.path()).rmdir(journal.safety);
        throw;
    }
    dropStaging.dismiss();
    stepDone(0);

    for (qsizetype i = 0; i < journal.moves.size(); ++i) {
        if (moveNow(program, journal.moves[i])) {
            stepDone(int(i) + 1);
            continue;
        }
        const Move failed = journal.moves[i];
        const bool nothingChanged = i == 0;
        journal.undoing = true;
        try {
            journal.write(program);
        } catch (const DbError &) {
            // Undone in place all the same; the journal still says what was planned.
        }
        if (undoMoves(program, journal.moves.mid(0, i))) {
            closeJournal(program, journal);
            fail(QStringLiteral("Nie można przenieść „%1” do „%2”; %3")
                     .arg(native(program.filePath(failed.from)), native(program.filePath(failed.to)),
                          nothingChanged ? QStringLiteral("niczego nie zmieniono.")
                                         : QStringLiteral("przywrócono poprzednie dane.")));
        }
        fail(QStringLiteral("Nie można przenieść „%1” do „%2”, a potem nie udało się przywrócić poprzednich danych. "
                            "Pliki są teraz tu:\n%3.\nProgram spróbuje je przywrócić przy następnym uruchomieniu.")
                 .arg(native(program.filePath(failed.from)), native(program.filePath(failed.to)),
                      whereEverythingIs(program, journal).join(QStringLiteral(";\n"))));
    }
    closeJournal(program, journal, [&journal] { stepDone(int(journal.moves.size()) + 1); });
}

} // namespace

void setSwapStepHook(SwapStepHook hook)
{
    stepHook() = std::move(hook);
}

QString restore(const QString &itemPath, const QString &programFolder, const QDateTime &now, int maxSchemaVersion,
                const Progress &progress)
{
    refuseServerInstallation(programFolder);
    const QDir program(programFolder);
    const Manifest manifest = Manifest::read(QDir(itemPath).filePath(manifestFileName));
    if (manifest.schemaVersion > maxSchemaVersion)
        fail(QStringLiteral("Ta kopia pochodzi z nowszej wersji programu (wersja danych %1, ten program zna "
                            "wersje do %2). Zainstaluj nowszą wersję programu. Niczego nie zmieniono.")
                 .arg(manifest.schemaVersion)
                 .arg(maxSchemaVersion));
    if (present(program.filePath(journalName)))
        fail(QStringLiteral("Poprzednie przywracanie danych nie zostało dokończone. Uruchom program ponownie; "
                            "niczego nie zmieniono."));

    // Everything is made ready beside the installation first; until the
    // files change places, a failure leaves the current data as it is.
    const QString staging = program.filePath(stagingName);
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        fail(QStringLiteral("Nie można utworzyć folderu roboczego „%1”.").arg(native(staging)));
    auto dropStaging = qScopeGuard(std::function<void()>([&staging] { QDir(staging).removeRecursively(); }));
    const QDir stagingDir(staging);
    try {
        verify(itemPath, staging,
               [&progress](int percent, const QString &step) { report(progress, percent * 9 / 10, step); }, true);
        stagingDir.mkpath(timetableFolder);
        const QDir fromTimetables(QDir(itemPath).filePath(timetableFolder));
        for (const QString &name : fromTimetables.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!QFile::copy(fromTimetables.filePath(name),
                             stagingDir.filePath(timetableFolder + QLatin1Char('/') + name)))
                fail(QStringLiteral("Nie można skopiować planu zajęć „%1” z kopii.").arg(name));
    } catch (const DbError &error) {
        throw DbError(error.message() + QStringLiteral("\nBieżące dane pozostały bez zmian."));
    }

    // The current files step aside into a dated safety folder, the backup's
    // take their place.
    report(progress, 92, QStringLiteral("Zamiana plików…"));
    Journal journal;
    journal.item = itemPath;
    journal.safety = defaultFolderName + QLatin1Char('/') + safetyPrefix + now.toString(nameStamp);
    swapStaged(program, journal, databaseFiles + QStringList{timetableFolder}, dropStaging);
    report(progress, 100, QStringLiteral("Dane przywrócone."));
    return program.filePath(journal.safety);
}

namespace {

// The compacted database holds what the installation's does: the engine
// finds no fault in it, and it has the same tables with as many rows each.
void checkSameRecords(const QString &current, const QString &compacted)
{
    const QStringList problems = Firebird::validate(compacted);
    if (!problems.isEmpty())
        fail(QStringLiteral("Zagęszczona baza ma błędy:\n%1").arg(problems.mid(0, 5).join(QLatin1Char('\n'))));
    Firebird::Attachment before(current);
    Firebird::Attachment after(compacted);
    const QStringList tables = before.tables();
    if (after.tables() != tables || after.rowCounts(tables) != before.rowCounts(tables))
        fail(QStringLiteral("Zagęszczona baza nie ma tych samych danych co bieżąca."));
}

} // namespace

QString compactMainDatabase(const QString &programFolder, const QDateTime &now, const Progress &progress)
{
    refuseServerInstallation(programFolder);
    const QDir program(programFolder);
    if (present(program.filePath(journalName)))
        fail(QStringLiteral("Poprzednie przywracanie danych nie zostało dokończone. Uruchom program ponownie; "
                            "niczego nie zmieniono."));
    const QString name = databaseFiles.first();
    const QString staging = program.filePath(stagingName);
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        fail(QStringLiteral("Nie można utworzyć folderu roboczego „%1”.").arg(native(staging)));
    auto dropStaging = qScopeGuard(std::function<void()>([&staging] { QDir(staging).removeRecursively(); }));

    // The engine reads every record out and writes the database anew: what
    // was replaced or removed is not copied.
    const QString portable = QDir(staging).filePath(name + QStringLiteral(".fbk"));
    try {
        const Firebird::Services engine;
        report(progress, 5, QStringLiteral("Odczytywanie bazy danych…"));
        engine.backup(program.filePath(name), portable);
        report(progress, 40, QStringLiteral("Zapisywanie bazy danych od nowa…"));
        engine.restore(portable, QDir(staging).filePath(name));
        QFile::remove(portable);
        report(progress, 75, QStringLiteral("Sprawdzanie zagęszczonej bazy…"));
        checkSameRecords(program.filePath(name), QDir(staging).filePath(name));
    } catch (const DbError &error) {
        throw DbError(error.message() + QStringLiteral("\nBaza danych pozostała bez zmian."));
    }

    report(progress, 92, QStringLiteral("Zamiana plików…"));
    Journal journal;
    journal.compacting = true;
    journal.safety = defaultFolderName + QLatin1Char('/') + compactionSafetyPrefix + now.toString(nameStamp);
    swapStaged(program, journal, {name}, dropStaging);
    // The previous file holds the text the compaction was to remove.
    QDir(program.filePath(journal.safety)).removeRecursively();
    report(progress, 100, QStringLiteral("Baza danych zagęszczona."));
    return program.filePath(name);
}

QString finishInterruptedRestore(const QString &programFolder)
{
    const QDir program(programFolder);
    std::optional<Journal> journal;
    try {
        journal = Journal::read(program);
    } catch (const DbError &error) {
        return error.message()
               + QStringLiteral(" Przywracanie danych z kopii zostało przerwane, a program nie wie, jak je "
                                "dokończyć; niczego nie zmieniono.");
    }
    if (!journal)
        return {};
    const QString what = journal->compacting ? QStringLiteral("Zagęszczanie bazy danych")
                                             : QStringLiteral("Przywracanie danych z kopii ") + itemMoment(journal->item);
    const QString safety = native(program.filePath(journal->safety));

    if (!journal->undoing) {
        qsizetype done = 0;
        while (done < journal->moves.size() && isDone(program, journal->moves[done]))
            ++done;
        bool rest = true;
        for (qsizetype i = done; i < journal->moves.size(); ++i)
            rest = rest && present(program.filePath(journal->moves[i].from));
        if (rest && done == 0) {
            closeJournal(program, *journal);
            return QStringLiteral("%1 zostało przerwane, zanim zmieniło jakikolwiek plik. Dane są takie jak przed "
                                  "nim.")
                .arg(what);
        }
        // The backup was verified before the journal was written: what is
        // left of the swap is finished.
        bool finished = rest;
        for (qsizetype i = done; finished && i < journal->moves.size(); ++i)
            finished = moveNow(program, journal->moves[i]);
        if (finished && journal->compacting) {
            // The previous file holds the text the compaction was to remove.
            closeJournal(program, *journal, [&] { QDir(program.filePath(journal->safety)).removeRecursively(); });
            return QStringLiteral("%1 zostało przerwane w trakcie zamiany plików; dokończono je.").arg(what);
        }
        if (finished) {
            closeJournal(program, *journal);
            return QStringLiteral("Przywracanie danych z kopii %1 zostało przerwane w trakcie zamiany plików; "
                                  "dokończono je. Program pracuje na danych z tej kopii, a poprzednie dane są w "
                                  "folderze „%2”.")
                .arg(itemMoment(journal->item), safety);
        }
    }
    if (undoMoves(program, journal->moves)) {
        closeJournal(program, *journal);
        return QStringLiteral("%1 zostało przerwane; wycofano je. Dane są takie jak przed nim.").arg(what);
    }
    return QStringLiteral("%1 zostało przerwane i nie udało się go ani dokończyć, ani wycofać. Pliki są teraz tu:\n%2.\nZamknij program i przenieś pliki na miejsce albo "
                          "przywróć dane z kopii jeszcze raz.")
        .arg(what, whereEverythingIs(program, *journal).join(QStringLiteral(";\n")));
}

QStringList traceOfData(const QString &programFolder)
{
    const QDir program(programFolder);
    QStringList traces;
    for (const QString &name : {journalName, stagingName})
        if (present(program.filePath(name)))
            traces << program.filePath(name);
    const QDir safeties(program.filePath(defaultFolderName));
    for (const QString &name : safeties.entryList({safetyPrefix + QLatin1Char('*')}, QDir::Dirs, QDir::Name))
        for (const QString &database : databaseFiles)
            if (QFileInfo::exists(safeties.filePath(name + QLatin1Char('/') + database))) {
                traces << safeties.filePath(name);
                break;
            }
    for (const QString &database : databaseFiles)
        for (const QString &copy : program.entryList({database + QStringLiteral(".kopia-*")}, QDir::Files, QDir::Name))
            if (!copy.endsWith(partialSuffix))
                traces << program.filePath(copy);
    return traces;
}

QString recoverInterruptedWork(const QString &programFolder)
{
    const QDir program(programFolder);
    if (!QFileInfo(programFolder).isDir())
        return {};
    QStringList said;
    const QString restored = finishInterruptedRestore(programFolder);
    if (!restored.isEmpty())
        said << restored;
    if (!databasesPresent(program)) {
        QStringList traces = traceOfData(programFolder);
        for (QString &trace : traces)
            trace = QStringLiteral("„%1”").arg(native(trace));
        if (!traces.isEmpty())
            said << QStringLiteral("W folderze programu „%1” brakuje pliku bazy danych, ale są w nim ślady "
                                   "wcześniejszych danych: %2. Nowych, pustych baz danych nie założono. Zamknij "
                                   "program i przenieś pliki baz danych z jednego z tych miejsc do folderu "
                                   "programu.")
                        .arg(native(QDir::cleanPath(programFolder)), traces.join(QStringLiteral(", ")));
    }
    return said.join(QStringLiteral("\n\n"));
}

QStringList sweepLeftovers(const QString &programFolder, const QString &backupFolder)
{
    QStringList removed;
    const auto remove = [&removed](const QString &path) {
        if (QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path))
            removed << path;
    };
    // Backups cut short. One that a program still alive is making (another
    // installation may share the folder) holds its lock.
    const QDir backups(backupFolder);
    for (const QString &name : backups.entryList({QStringLiteral("kopia-*") + partialSuffix}, QDir::Dirs)) {
        const QString item = backups.filePath(name);
        QLockFile lock(QDir(item).filePath(lockFileName));
        lock.setStaleLockTime(0);
        if (!QFileInfo::exists(lock.fileName()) || lock.tryLock(0)) {
            lock.unlock();
            remove(item);
        }
    }
    const QDir program(programFolder);
    // Checks of backups cut short, and copies an upgrade never finished.
    for (const QString &name : program.entryList({checkPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden))
        remove(program.filePath(name));
    for (const QString &database : databaseFiles)
        for (const QString &name : program.entryList({database + QStringLiteral(".kopia-*") + partialSuffix},
                                                     QDir::Files))
            remove(program.filePath(name));
    // A restore's working folder with no journal: the swap ended, its
    // clean-up did not. Kept while the databases are missing: it may be all
    // that is left of them.
    if (!present(program.filePath(journalName)) && databasesPresent(program) && present(program.filePath(stagingName)))
        remove(program.filePath(stagingName));
    // A journal's next version that never took its name: the journal in
    // place (or none, when the first was cut) is what the swap went by.
    if (present(program.filePath(journalName + freshSuffix)))
        remove(program.filePath(journalName + freshSuffix));
    // A safety folder a restore made and never filled (cut before its
    // journal took), unless a journal still to be finished moves files there.
    // A compaction's is never needed once its swap is over: it holds the
    // previous file only when the compacted one took its place.
    if (!present(program.filePath(journalName))) {
        const QDir safeties(program.filePath(defaultFolderName));
        for (const QString &name : safeties.entryList({compactionSafetyPrefix + QLatin1Char('*')}, QDir::Dirs))
            remove(safeties.filePath(name));
        for (const QString &name : safeties.entryList({safetyPrefix + QLatin1Char('*')}, QDir::Dirs))
            if (safeties.rmdir(name))
                removed << safeties.filePath(name);
    }
    // Earlier versions checked backups in the shared temporary folder. One
    // of this user's, not touched for an hour, is no check still running.
    const QDir temp(QDir::tempPath());
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo &entry : temp.entryInfoList({QStringLiteral("ferolin-sprawdzanie-*")}, QDir::Dirs)) {
        if (entry.ownerId() == ::getuid() && entry.lastModified() < hourAgo)
            remove(entry.filePath());
    }
    return removed;
}

int removeOldSafetyCopies(const QString &programFolder, int keep)
{
    const QDir safeties(QDir(programFolder).filePath(defaultFolderName));
    int removed = 0;
    const QStringList names =
        safeties.entryList({safetyPrefix + QLatin1Char('*')}, QDir::Dirs, QDir::Name | QDir::Reversed);
    for (qsizetype i = keep; i < names.size(); ++i)
        if (QDir(safeties.filePath(names[i])).removeRecursively())
            ++removed;
    return removed;
}

} // namespace Ferolin::Backup
