// ferolin-timetablebench: one class switch of the timetable window (the class
// list moving, the hours row following, the placeholder rows re-read, the
// class's file read into the grid) against reading the same file alone, over
// a school of many classes, each with a filled timetable file.
//   ferolin-timetablebench [--classes N] [--runs N]

#include "classtimetable.h"
#include "connection.h"
#include "datamodule.h"
#include "gridfile.h"
#include "installer.h"
#include "measure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// Classes with their 16 placeholder rows, hours rows and timetable files of
// 16 lessons in five days.
void fillSchool(const QString &folder, int classes)
{
    {
        Connection connection(QStringLiteral("bench-school"));
        connection.setDatabase(folder + Setup::mainDatabaseFile);
        connection.connect();
        QSqlDatabase db = connection.sqlDatabase();
        db.transaction();
        QSqlQuery klasy(db);
        klasy.prepare(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"));
        QSqlQuery planl(db);
        planl.prepare(QStringLiteral("insert into planl (idp) values (?)"));
        for (int id = 1; id <= classes; ++id) {
            klasy.addBindValue(id);
            klasy.addBindValue(QStringLiteral("%1%2").arg(1 + id % 8).arg(QChar(u'a' + id % 5)));
            if (!klasy.exec())
                throw std::runtime_error("cannot add a class");
            for (int row = 0; row < 16; ++row) {
                planl.addBindValue(id);
                planl.exec();
            }
        }
        db.commit();
    }

    const QStringList subjects = {"Matematyka", "Język polski", "Język angielski", "Historia", "Biologia",
                                  "Wychowanie fizyczne", "Religia", "Chemia, laboratorium"};
    QDir(folder).mkpath(QStringLiteral("plany"));
    for (int id = 1; id <= classes; ++id) {
        TextGrid grid = TextGrid::fromRows({ClassTimetable::heading});
        grid.setRowCount(17);
        for (int row = 1; row <= 16; ++row)
            for (int day = 1; day <= 5; ++day)
                grid.setCell(row, day, subjects.at((id + row * 3 + day) % subjects.size()));
        writeGridFile(grid, folder + QStringLiteral("plany/") + QString::number(id));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A class switch of the timetable against its file read alone"));
    parser.addHelpOption();
    const QCommandLineOption classesOption(QStringLiteral("classes"), QStringLiteral("Classes (300)."),
                                           QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (9)."), QStringLiteral("N"),
                                        QStringLiteral("9"));
    parser.addOptions({classesOption, runsOption});
    parser.process(app);
    const int classes = std::max(2, parser.value(classesOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    try {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-timetablebench-XXXXXX"));
        const QString folder = dir.path() + QLatin1Char('/');
        Setup::createDatabases(folder);
        fillSchool(folder, classes);

        DataModule ndb;
        ndb.connectDatabases(folder);
        ndb.openDataSets();
        ClassTimetable timetable(ndb, folder);
        // Every class prepared once, so that each hours row exists, as after
        // the first September.
        for (int row = 0; row < classes; ++row) {
            ndb.tklasy->moveTo(row);
            timetable.load();
        }

        // Moving through every class as the arrow keys do, against what one
        // switch stands for done bare: the class's hours row queried and its
        // file read.
        const QSqlDatabase plan = ndb.ZConnection2->sqlDatabase();
        Rows hours;
        TextGrid alone;
        const QList<Timing> timings = compare(
            runs, {{[] {},
                    [&] {
                        for (int row = 0; row < classes; ++row) {
                            ndb.tklasy->moveTo(row);
                            timetable.load();
                        }
                    }},
                   {[] {}, [&] {
                        for (int id = 1; id <= classes; ++id) {
                            hours = fetchRows(plan, QStringLiteral("select * from godziny where id = ?"), {id});
                            alone = TextGrid(0, ClassTimetable::columnCount);
                            readGridFile(folder + QStringLiteral("plany/") + QString::number(id), alone);
                        }
                    }}});
        const double perSwitch = timings.at(0).medianMs / classes;
        const double perRead = timings.at(1).medianMs / classes;
        out() << "Timetable: " << classes << " classes, each file 17 lines, median of " << runs << " runs\n";
        out() << QStringLiteral("  one class switch (move, hours row, placeholder rows, file into grid): %1 ms\n")
                     .arg(perSwitch, 0, 'f', 3);
        out() << QStringLiteral("  bare: the class's hours row queried and the same file read:          %1 ms\n")
                     .arg(perRead, 0, 'f', 3);
        out() << QStringLiteral("  ratio: %1\n").arg(perSwitch / perRead, 0, 'f', 1);
        out() << QStringLiteral("  all %1 classes switched through: %2 ms\n").arg(classes).arg(timings.at(0).medianMs,
                                                                                              0, 'f', 1);
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
