/*
 * Keeps a class's timetable rows, lesson hours and grid in step across the main and plan
 * connections. Removal and clearing run inside the caller's transactions and leave a mark in main.
 * finishRemovals, called after commit, reads the marks, drops each grid (a file, or a server row)
 * and deletes each mark only once its grid is gone. bringFilesIntoDatabase copies the grid files
 * into the plan database in one transaction and checks each one by reading it back.
 */
#include "timetables.h"

#include "connection.h"
#include "dberror.h"
#include "timetablefiles.h"
#include "transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace Ferolin::Timetables {

namespace {

// A function-local static, so the hook is built on first use; it stays empty unless
// setBeforeDropHook fills it.
std::function<void()> &beforeDropHook()
{
    static std::function<void()> hook;
    return hook;
}

// Marked again by a later removal: the newer mark counts.
void markGrid(Connection &main, const QVariant &classId)
{
    main.execute(QStringLiteral("update or insert into plany_do_usuniecia (idklasy, kiedy) "
                                "values (?, current_timestamp) matching (idklasy)"),
                 {classId});
}

// A server's copy goes with the caller's plan transaction at once; the mark
// covers a cut between main's commit and plan's.
void dropGrid(Connection &main, Connection &plan, const QVariant &classId)
{
    plan.execute(QStringLiteral("delete from plany_pliki where idklasy = ?"), {classId});
    markGrid(main, classId);
}

struct Mark
{
    QVariant classId;
    QDateTime at;
};

// Why the grid could not go; empty when it is gone.
QString dropMarked(Connection &plan, const QString &programFolder, const Mark &mark)
{
    // Committed on its own, so each mark's drop stands even if a later one fails; the zmieniono <=
    // mark.at condition spares a newer save.
    if (plan.isOnServer()) {
        // A grid another computer saved after the mark is this year's.
        Transaction transaction(&plan);
        plan.execute(QStringLiteral("delete from plany_pliki where idklasy = ? and zmieniono <= ?"),
                     {mark.classId, mark.at});
        transaction.commit();
        return {};
    }
    const QString file = timetableFile(programFolder, mark.classId);
    QFile timetable(file);
    // exists() follows a symbolic link, so a link whose target is gone reports false; isSymLink()
    // makes such a link removed too.
    if (QFileInfo(file).exists() || QFileInfo(file).isSymLink()) {
        if (!timetable.remove())
            return QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(file), timetable.errorString());
    }
    // A file already gone counts as dropped, so the mark of a class that never had a grid is
    // cleared as well.
    return {};
}

} // namespace

void addClassRows(Connection &main, const QList<QVariant> &classIds)
{
    // One statement per row: the count is classes × rowsPerClass, and index i maps to class i /
    // rowsPerClass; for two classes, rows 0–15 go to the first and rows 16–31 to the second.
    main.executeEach(QStringLiteral("insert into planl (idp) values (?)"), classIds.size() * rowsPerClass,
                     [&](qsizetype i) { return QVariantList{classIds.at(i / rowsPerClass)}; });
}

void removeClass(Connection &main, Connection &plan, const QVariant &classId)
{
    main.execute(QStringLiteral("delete from planl where idp = ?"), {classId});
    plan.execute(QStringLiteral("delete from godziny where id = ?"), {classId});
    dropGrid(main, plan, classId);
}

void clearClass(Connection &main, Connection &plan, const QVariant &classId)
{
    main.execute(QStringLiteral("update planl set pon = null, wt = null, sr = null, czw = null, "
                                "pn = null, sob = null, ndz = null where idp = ?"),
                 {classId});
    dropGrid(main, plan, classId);
}

Finished finishRemovals(Connection &main, Connection &plan, const QString &programFolder)
{
    QList<Mark> marks;
    // All marks are read first; the loop then changes plan and main one mark at a time.
    main.run(QStringLiteral("select idklasy, kiedy from plany_do_usuniecia order by idklasy"), {},
             [&](QSqlQuery &query) {
                 while (query.next())
                     marks.append({query.value(0), query.value(1).toDateTime()});
             });
    // The hook runs only when there is something to drop.
    if (!marks.isEmpty() && beforeDropHook())
        beforeDropHook()();
    Finished finished;
    for (const Mark &mark : std::as_const(marks)) {
        QString why;
        try {
            // A DbError becomes that mark's reason and the loop goes on with the next one; any
            // other exception leaves the loop, and the remaining marks stay for the next start.
            why = dropMarked(plan, programFolder, mark);
        } catch (const DbError &error) {
            why = error.message();
        }
        if (!why.isEmpty()) {
            finished.left << why;
            continue;
        }
        // Only the mark just acted on: a newer one stays for its own turn.
        Transaction transaction(&main);
        main.execute(QStringLiteral("delete from plany_do_usuniecia where idklasy = ? and kiedy = ?"),
                     {mark.classId, mark.at});
        transaction.commit();
        ++finished.dropped;
    }
    return finished;
}

Brought bringFilesIntoDatabase(const QString &programFolder, Connection &plan)
{
    // Only names of one to nine digits are timetables; nine digits keep the key within the range
    // of an integer column.
    static const QRegularExpression classKey(QStringLiteral("^[0-9]{1,9}$"));
    const QDir folder(programFolder + timetableFolder);
    QList<std::pair<qlonglong, QByteArray>> timetables;
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!classKey.match(info.fileName()).hasMatch())
            continue;
        QFile file(info.filePath());
        // Every file is read before the transaction begins, so one that cannot be opened throws
        // before the database changes.
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Nie można odczytać pliku planu zajęć %1: %2")
                              .arg(QDir::toNativeSeparators(info.filePath()), file.errorString()));
        timetables.append({info.fileName().toLongLong(), file.readAll()});
    }
    Brought brought;
    Transaction transaction(&plan);
    for (const auto &[classId, bytes] : std::as_const(timetables)) {
        // Deleting first and counting the rows it removed tells a replaced class from an added
        // one; the inserted row starts over at version 1.
        const bool had = plan.execute(QStringLiteral("delete from plany_pliki where idklasy = ?"), {classId}) > 0;
        plan.execute(QStringLiteral("insert into plany_pliki (idklasy, tresc, wersja, zmieniono, zmienil) "
                                    "values (?, ?, 1, current_timestamp, current_user)"),
                     {classId, bytes});
        ++(had ? brought.replaced : brought.added);
    }
    // Each row is read back before commit: a mismatch throws, and the Transaction guard's
    // destructor rolls the whole batch back.
    for (const auto &[classId, bytes] : std::as_const(timetables)) {
        QByteArray stored;
        plan.run(QStringLiteral("select tresc from plany_pliki where idklasy = ?"), {classId},
                 [&](QSqlQuery &query) {
                     if (query.next())
                         stored = query.value(0).toByteArray();
                 });
        if (stored != bytes)
            throw DbError(QStringLiteral("Plan zajęć z pliku %1 nie dotarł cały do bazy danych na serwerze.")
                              .arg(QDir::toNativeSeparators(timetableFile(programFolder, classId))));
    }
    transaction.commit();
    return brought;
}

void setBeforeDropHook(std::function<void()> hook)
{
    beforeDropHook() = std::move(hook);
}

QString startNotice(const Finished &finished)
{
    // No notice when finishRemovals neither dropped nor left anything.
    if (finished.dropped == 0 && finished.left.isEmpty())
        return {};
    QString notice = QStringLiteral("Poprzednia praca programu została przerwana, zanim usunął plany zajęć klas "
                                    "usuniętych lub wyczyszczonych przy zmianie roku szkolnego.");
    if (finished.dropped > 0)
        notice += QStringLiteral(" Usunięto je teraz (planów zajęć: %1).").arg(finished.dropped);
    if (!finished.left.isEmpty())
        notice += QStringLiteral("\n\nNie udało się usunąć plików planu zajęć (usuń je ręcznie, gdy program "
                                 "będzie zamknięty; do tego czasu pokazują zeszłoroczne lekcje):\n")
                  + finished.left.join(QLatin1Char('\n'));
    return notice;
}

} // namespace Ferolin::Timetables
