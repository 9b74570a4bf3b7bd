// ferolin-importbench: importing a CSV file of 100,000 pupils in 32 classes
// (SheetImport: read, split, mapped, planned against the database, written
// with the new classes and their timetable rows) into a school that has none
// of them, against the file read and split and the bare inserts of the same
// classes, timetable rows and pupils by statements prepared once, in one
// transaction. Each run starts from a fresh copy of the empty school, untimed.
// Then the window's side: the longest stall of the window's thread while the
// file is chosen (read, split, the import window opened on it, its preview
// planned) and while "Importuj" writes it, beside the same import run on the
// window's thread.
//   ferolin-importbench [--pupils N] [--runs N]

#include "connection.h"
#include "installer.h"
#include "measure.h"
#include "sheetimport.h"
#include "sheetimportwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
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

class ImportWindow : public SheetImportWindow
{
public:
    using SheetImportWindow::SheetImportWindow;

protected:
    void imported(const SheetImport::Outcome &) override {}
    QString failureHeadline() const override { return QStringLiteral("Nie udało się zaimportować uczniów."); }
};

// The message boxes the window shows (the summary) answered as they come.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The file read and split, then the same rows by statements prepared once,
// the class keys known up front.
void bareInserts(Connection &main, const QByteArray &bytes, int pupils)
{
    const SheetImport::Sheet sheet = SheetImport::readSheet(bytes);
    if (sheet.rowCount() != pupils + 1)
        throw std::runtime_error("the file read has other rows");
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

struct Stalls
{
    double idle = 0;
    double choosing = 0; // the file read and split, the window opened
    double window = 0; // "Importuj" to the summary
    double onWindowThread = 0; // the same import on the window's thread
};

// The longest stall of the event loop while work waits for it to end.
double stallOf(Heartbeat &heartbeat, const std::function<void()> &work)
{
    heartbeat.restart();
    work();
    QCoreApplication::processEvents();
    return heartbeat.longestMs();
}

Stalls measureStalls(Connection &main, const std::function<void()> &freshSchool, const QString &path)
{
    Heartbeat heartbeat(qApp);
    BoxCloser closer;
    Stalls stalls;
    stalls.idle = idleStallMs(heartbeat, 500);

    freshSchool();
    std::unique_ptr<ImportWindow> window;
    stalls.choosing = stallOf(heartbeat, [&] {
        openSheetPath(path, [&](const SheetImport::Sheet &sheet, const QString &name) {
            window = std::make_unique<ImportWindow>(main, SheetImport::People::Pupils, sheet, name, nullptr);
            window->show();
        });
        // A large file's preview is planned on a thread of its own: until it shows.
        while (window && window->isPlanning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    if (!window)
        throw std::runtime_error("the file did not open");
    stalls.window = stallOf(heartbeat, [&] {
        QEventLoop loop;
        QObject::connect(window.get(), &QDialog::finished, &loop, &QEventLoop::quit);
        window->findChild<QPushButton *>(QStringLiteral("importButton"))->click();
        loop.exec();
    });
    window.reset();

    freshSchool();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the file");
    const QByteArray bytes = file.readAll();
    stalls.onWindowThread = stallOf(heartbeat, [&] { importFile(main, bytes); });
    return stalls;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Importing pupils from a CSV file against their bare inserts"));
    parser.addHelpOption();
    const QCommandLineOption pupilsOption(QStringLiteral("pupils"), QStringLiteral("Pupils (100000)."),
                                          QStringLiteral("N"), QStringLiteral("100000"));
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
        const QString path = dir.path() + QStringLiteral("/uczniowie.csv");
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw std::runtime_error("cannot write the file");
        }

        Connection main(QStringLiteral("bench-import-main"));
        main.setDatabase(work + Setup::mainDatabaseFile);
        const auto freshSchool = [&] {
            main.disconnect();
            copyFolder(school, work);
            main.connect();
        };
        SheetImport::Outcome outcome;
        const QList<Timing> timings = compare(runs, {{freshSchool, [&] { outcome = importFile(main, bytes); }},
                                                     {freshSchool, [&] { bareInserts(main, bytes, pupils); }}});
        const Stalls stalls = measureStalls(main, freshSchool, path);
        main.disconnect();

        out() << "Import of " << pupils << " pupils from a CSV file of " << bytes.size() / 1024
              << " KiB, median of " << runs << " runs\n";
        out() << QStringLiteral("  pupils added %1, classes added %2\n").arg(outcome.added).arg(outcome.classesAdded);
        out() << QStringLiteral("  the import (SheetImport): %1 ms\n").arg(timings.at(0).medianMs, 0, 'f', 1);
        out() << QStringLiteral("  the file split, bare inserts: %1 ms\n").arg(timings.at(1).medianMs, 0, 'f', 1);
        out() << QStringLiteral("  ratio: %1\n").arg(timings.at(0).medianMs / timings.at(1).medianMs, 0, 'f', 2);
        out() << "Longest stall of the window's thread (one run each)\n";
        out() << QStringLiteral("  idle, for comparison:            %1 ms\n").arg(stalls.idle, 0, 'f', 1);
        out() << QStringLiteral("  choosing the file (read, window): %1 ms\n").arg(stalls.choosing, 0, 'f', 1);
        out() << QStringLiteral("  Importuj in the window:          %1 ms\n").arg(stalls.window, 0, 'f', 1);
        out() << QStringLiteral("  the import on the window's thread: %1 ms\n").arg(stalls.onWindowThread, 0, 'f', 1);
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
