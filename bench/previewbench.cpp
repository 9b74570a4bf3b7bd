// ferolin-previewbench: the import window's preview of a large CSV file, as
// a spreadsheet may save one: 67,108 rows of 1,000 empty fields (64 MB).
// Measured: the peak resident memory of the process and the longest time the
// window's thread is held without handling its events (reading the file,
// opening the window, a change of the window's options), each step alone.
//   ferolin-previewbench [--rows N] [--fields N]

#include "installer.h"
#include "connection.h"
#include "measure.h"
#include "sheetimport.h"
#include "sheetimportwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// Makes the import window concrete for the benchmark. A finished import is ignored, and a failure
// shows a fixed headline, so only reading, opening and replanning are measured.
class PreviewWindow : public SheetImportWindow
{
public:
    using SheetImportWindow::SheetImportWindow;

protected:
    void imported(const SheetImport::Outcome &) override {}
    QString failureHeadline() const override { return QStringLiteral("Nie udało się zaimportować."); }
};

// Builds one line of fields-1 semicolons and a newline, which is fields empty fields, and repeats
// it once per row. For example, fields 3 and rows 2 give ";;\n;;\n", 6 bytes.
QByteArray emptyFields(int rows, int fields)
{
    QByteArray line(fields - 1, ';');
    line += "\n";
    QByteArray bytes;
    // Reserves the whole size at once, so appending never regrows the buffer. The defaults give
    // 67,108 lines of 1,000 bytes.
    bytes.reserve(line.size() * rows);
    for (int row = 0; row < rows; ++row)
        bytes += line;
    return bytes;
}

// Wall time of one call of step, in milliseconds, read from the nanosecond clock.
double timed(const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The import preview of a large CSV file"));
    parser.addHelpOption();
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Rows (67108)."), QStringLiteral("N"),
                                        QStringLiteral("67108"));
    const QCommandLineOption fieldsOption(QStringLiteral("fields"), QStringLiteral("Fields a row (1000)."),
                                          QStringLiteral("N"), QStringLiteral("1000"));
    parser.addOptions({rowsOption, fieldsOption});
    parser.process(app);

    try {
        // The folder and the databases made in it are removed when the try block ends, after the
        // figures are printed.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-previewbench-XXXXXX"));
        const QString school = dir.path() + QStringLiteral("/szkola/");
        QDir().mkpath(school);
        Setup::createDatabases(school);
        Connection main(QStringLiteral("bench-preview-main"));
        main.setDatabase(school + Setup::mainDatabaseFile);
        main.connect();

        // The CSV bytes are built before the memory reading, so they are already part of the
        // "before" figure and the peak does not include building them.
        const QByteArray bytes = emptyFields(parser.value(rowsOption).toInt(), parser.value(fieldsOption).toInt());
        const qint64 before = residentMemory().currentKb;
        SheetImport::Sheet sheet;
        // Each of the three steps is timed alone. The memory is read only once, after all three,
        // so the peak covers the whole run.
        const double read = timed([&] { sheet = SheetImport::readSheet(bytes); });
        std::unique_ptr<PreviewWindow> window;
        // Opening counts construction, show and one pass of the event loop, so the events queued
        // by showing are handled inside the timed step.
        const double open = timed([&] {
            window = std::make_unique<PreviewWindow>(main, SheetImport::People::Pupils, sheet,
                                                     QStringLiteral("duzy.csv"), nullptr);
            window->show();
            QCoreApplication::processEvents();
        });
        // The option change is found by the check box's object name. After the toggle,
        // processEvents lets the window do what the toggle set off, inside the timing.
        auto *header = window->findChild<QCheckBox *>(QStringLiteral("headerRowBox"));
        const double replan = timed([&] {
            header->toggle();
            QCoreApplication::processEvents();
        });
        const ResidentMemory memory = residentMemory();

        // The row and column counts come from what readSheet found, not from the command-line
        // options.
        out() << QStringLiteral("Preview of a CSV file of %1 MB, %2 rows of %3 fields\n")
                     .arg(double(bytes.size()) / (1024 * 1024), 0, 'f', 1)
                     .arg(sheet.rowCount())
                     .arg(sheet.columns);
        out() << QStringLiteral("  peak resident memory: %1 MB (%2 MB before reading)\n")
                     .arg(double(memory.peakKb) / 1024, 0, 'f', 0)
                     .arg(double(before) / 1024, 0, 'f', 0);
        out() << QStringLiteral("  reading the file:      %1 ms\n").arg(read, 0, 'f', 0);
        out() << QStringLiteral("  opening the window:    %1 ms\n").arg(open, 0, 'f', 0);
        out() << QStringLiteral("  a change of option:    %1 ms\n").arg(replan, 0, 'f', 0);
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
