// ferolin-importbench: importing a CSV file of 10,000 pupils in 32 classes
// (SheetImport: read, split, mapped, planned against the database, written
// with the new classes and their timetable rows) into a school that has none
// of them, against the bare inserts of the same classes, timetable rows and
// pupils by statements prepared once, in one transaction. Each run starts
// from a fresh copy of the empty school, untimed.
//   ferolin-importbench [--pupils N] [--runs N]

#include "connection.h"
#include "installer.h"
#include "measure.h"
#include "sheetimport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

constexpr int timetableRows = 16;

// Years 1 to 8, four classes of each.
QString symbolOf(int pupil)
{
    return QStringLiteral("%1%2").arg(1 + pupil % 8).arg(QChar(u'a' + (pupil / 8) % 4));
}

QByteArray pupilsFile(int pupils)
{
    QString text = QStringLiteral("Nazwisko;Imię;Klasa\r\n");
    for (int pupil = 1; pupil <= pupils; ++pupil)
        text += QStringLiteral("Uczeń%1;Żaneta;%2\r\n").arg(pupil).arg(symbolOf(pupil));
    return "\xEF\xBB\xBF" + text.toUtf8();
}

void copyFolder(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &name : {Setup::mainDatabaseFile, Setup::planDatabaseFile})
        if (!QFile::copy(from + name, to + name))
            throw std::runtime_error("cannot copy the school");
}

SheetImport::Outcome importFile(Connection &db, const QByteArray &bytes)
{
    const SheetImport::Sheet sheet = SheetImport::readSheet(bytes);
    const SheetImport::Proposal proposal = SheetImport::propose(sheet, SheetImport::People::Pupils);
    SheetImport::Mapping mapping;
    mapping.columns = proposal.columns;
    mapping.firstRowIsHeader = proposal.firstRowIsHeader;
    const SheetImport::Existing existing = SheetImport::readExisting(db, SheetImport::People::Pupils);
    const SheetImport::Plan plan = SheetImport::plan(sheet, mapping, existing, SheetImport::People::Pupils);
    return SheetImport::write(db, plan, existing, SheetImport::People::Pupils,
                              [](qsizetype, qsizetype) { return true; });
}

// The same rows by statements prepared once, the class keys known up front.
void bareInserts(Connection &main, int pupils)
{
    QSqlDatabase db = main.sqlDatabase();
    db.transaction();
    QSqlQuery insertClass(db);
    insertClass.prepare(QStringLiteral("insert into klasy (id, klasa) values (gen_id(gen_klasy_id, 1), ?) returning id"));
    QSqlQuery insertRow(db);
    insertRow.prepare(QStringLiteral("insert into planl (idp) values (?)"));
    QSqlQuery insertPupil(db);
    insertPupil.prepare(QStringLiteral("insert into uczniowie (idu, nazwisko) values (?, ?)"));
    QHash<QString, QVariant> ids;
    for (int pupil = 1; pupil <= pupils; ++pupil) {
        const QString symbol = symbolOf(pupil);
        auto id = ids.constFind(symbol);
        if (id == ids.cend()) {
            insertClass.addBindValue(symbol);
            exec(insertClass);
            insertClass.next();
            id = ids.insert(symbol, insertClass.value(0));
            for (int row = 0; row < timetableRows; ++row) {
                insertRow.addBindValue(*id);
                exec(insertRow);
            }
        }
        insertPupil.addBindValue(*id);
        insertPupil.addBindValue(QStringLiteral("Uczeń%1 Żaneta").arg(pupil));
        exec(insertPupil);
    }
    db.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Importing pupils from a CSV file against their bare inserts"));
    parser.addHelpOption();
    const QCommandLineOption pupilsOption(QStringLiteral("pupils"), QStringLiteral("Pupils (10000)."),
                                          QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (3)."), QStringLiteral("N"),
                                        QStringLiteral("3"));
    parser.addOptions({pupilsOption, runsOption});
    parser.process(app);
    const int pupils = std::max(1, parser.value(pupilsOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    try {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-importbench-XXXXXX"));
        const QString school = dir.path() + QStringLiteral("/szkola/");
        const QString work = dir.path() + QStringLiteral("/praca/");
        QDir().mkpath(school);
        Setup::createDatabases(school);
        const QByteArray bytes = pupilsFile(pupils);

        Connection main(QStringLiteral("bench-import-main"));
        main.setDatabase(work + Setup::mainDatabaseFile);
        const auto freshSchool = [&] {
            main.disconnect();
            copyFolder(school, work);
            main.connect();
        };
        SheetImport::Outcome outcome;
        const QList<Timing> timings = compare(runs, {{freshSchool, [&] { outcome = importFile(main, bytes); }},
                                                     {freshSchool, [&] { bareInserts(main, pupils); }}});
        main.disconnect();

        out() << "Import of " << pupils << " pupils from a CSV file of " << bytes.size() / 1024
              << " KiB, median of " << runs << " runs\n";
        out() << QStringLiteral("  pupils added %1, classes added %2\n").arg(outcome.added).arg(outcome.classesAdded);
        out() << QStringLiteral("  the import (SheetImport): %1 ms\n").arg(timings.at(0).medianMs, 0, 'f', 1);
        out() << QStringLiteral("  the bare inserts:         %1 ms\n").arg(timings.at(1).medianMs, 0, 'f', 1);
        out() << QStringLiteral("  ratio: %1\n").arg(timings.at(0).medianMs / timings.at(1).medianMs, 0, 'f', 2);
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
