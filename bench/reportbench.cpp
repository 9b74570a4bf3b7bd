// ferolin-reportbench: the book list of a large library through the report
// renderer, against the bare work of measuring and drawing the same texts;
// its PDF written on the worker thread while the window's event loop runs,
// against a bare QPdfWriter drawing the same texts and frames.
// Also writes the three printed lists with sample rows as PDF files, or shows
// the book list in the preview window, for looking at them.
//   ferolin-reportbench [--books N] [--runs N] [--pdf-runs N]
//   ferolin-reportbench --samples FOLDER
//   ferolin-reportbench --show [--books N]

#include "datamodule.h"
#include "firebirdenv.h"
#include "installer.h"
#include "look.h"
#include "measure.h"
#include "pageview.h"
#include "pdfexport.h"
#include "printouts.h"
#include "reportlayout.h"
#include "reportpainter.h"
#include "reportpreview.h"
#include "sampledata.h"
#include "table.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTextStream>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;
using namespace Ferolin::Reports;

namespace {

// Bytes the allocator reports as handed out, read through glibc's mallinfo2. Only differences
// between two calls are used: the heap held by what was made in between.
qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

// CPU time of the whole process, every thread, in ms: on a shared machine
// less at the mercy of the other users than the time on the wall.
double processCpuMs()
{
    // RUSAGE_SELF sums every thread's user and system time. Seconds are multiplied by 1e3 and
    // microseconds divided by 1e3. For example, 1 s of user time and 250,000 µs of system time
    // give 1,250 ms.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The median of runs, the first (the warm-up) left out.
double medianAfterWarmUp(QList<double> samples)
{
    // A single sample is kept, so one run still has a median. With an even count the upper middle
    // is taken: four samples give index 2.
    if (samples.size() > 1)
        samples.removeFirst();
    std::sort(samples.begin(), samples.end());
    return samples.isEmpty() ? 0 : samples.at(samples.size() / 2);
}

QString ms(double value)
{
    // Two decimals below 10 ms, whole numbers otherwise: 3.456 prints "3.46" and 123.4 prints
    // "123".
    return QString::number(value, 'f', value < 10 ? 2 : 0);
}

QString ratio(double a, double b)
{
    // Prints "-" when the divisor is zero or negative, rather than dividing.
    return b > 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("-");
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

// A library's books, read through the data module as the program reads them.
struct Library
{
    // Declared before ndb, so it is destroyed after it: the databases are closed before their
    // folder is removed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/ferolin-reportbench-XXXXXX")};
    DataModule ndb;

    explicit Library(int books)
    {
        if (!dir.isValid())
            throw std::runtime_error("cannot make a temporary folder");
        const QString folder = dir.path() + QLatin1Char('/');
        Setup::createDatabases(folder);
        SampleSize size;
        size.books = books;
        // Only books are generated; pupils and classes are left out, so the data module holds just
        // the library.
        size.pupils = 0;
        size.classes = 0;
        fillSampleData(folder + Setup::mainDatabaseFile, size);
        // The databases are connected before the datasets are opened on them.
        ndb.connectDatabases(folder);
        ndb.openDataSets();
    }
};

// The bare work the layout is held against: each cell text measured with
// QFontMetricsF at the layout's resolution and its place noted.
qsizetype measureBare(const ReportData &data)
{
    // A 1×1 image only carries the resolution for the metrics. 720 dots per inch is 720 / 0.0254,
    // about 28,346 dots per metre.
    QImage reference(1, 1, QImage::Format_RGB32);
    reference.setDotsPerMeterX(qRound(720 / 0.0254));
    reference.setDotsPerMeterY(qRound(720 / 0.0254));
    const QFontMetricsF metrics(reportFont({10, false}), &reference);
    QList<QRectF> places;
    // Three places per row is only a reserve hint; rows of other widths just grow the list.
    places.reserve(data.rows.size() * 3);
    qreal top = 0;
    for (const QStringList &row : data.rows) {
        qreal left = 0;
        for (const QString &text : row) {
            // Only the width comes from measuring. The 66 step and the 6 height are fixed, so the
            // cost is the measuring and the noting. The count returned lets the caller check that
            // work was done.
            places.append(QRectF(left, top, metrics.horizontalAdvance(text), 6));
            left += 66;
        }
        top += 6;
    }
    return places.size();
}

// A cell as the bare writer draws it: everything the layout decided, read
// beforehand (in dots of the PDF writer), so that the bare side only draws.
struct BareCell
{
    QRectF rect;
    QStringList lines;
    // Parallel to lines: origins[i] is where lines[i] is drawn.
    QList<QPointF> origins;   // each line's baseline start
    int font = 0;             // into BarePages::fonts
    bool framed = false;
    bool filled = false;
    bool clipped = false;
};

struct BarePages
{
    // One font per distinct text style. BareCell::font is an index into this list.
    QList<QFont> fonts;
    QList<QList<BareCell>> pages;
};

// What every page of the report shows, for the bare writer. Not timed.
BarePages barePages(const LaidOutReport &report)
{
    // The writer on /dev/null is only probed for its resolution and font metrics; nothing is drawn
    // to it. Logical dpi divided by 25.4 gives dots per millimetre, the unit the report's rects
    // are scaled from; at 1200 dpi that is about 47.24.
    QPdfWriter probe(QStringLiteral("/dev/null"));
    const qreal xScale = probe.logicalDpiX() / 25.4;
    const qreal yScale = probe.logicalDpiY() / 25.4;
    BarePages bare;
    QList<TextStyle> styles;
    QList<QFontMetricsF> metrics;
    for (int index = 0; index < report.pageCount(); ++index) {
        const Page page = report.page(index);
        QList<BareCell> cells;
        cells.reserve(page.cells.size());
        for (const PlacedCell &placed : page.cells) {
            // styles, fonts and metrics are kept parallel. A style seen for the first time appends
            // one of each, so every distinct style is looked up once.
            qsizetype font = styles.indexOf(placed.style);
            if (font < 0) {
                styles.append(placed.style);
                bare.fonts.append(reportFont(placed.style));
                metrics.append(QFontMetricsF(bare.fonts.last(), &probe));
                font = styles.size() - 1;
            }
            BareCell cell;
            cell.rect = QRectF(placed.rect.left() * xScale, placed.rect.top() * yScale, placed.rect.width() * xScale,
                               placed.rect.height() * yScale);
            cell.font = int(font);
            cell.framed = placed.framed;
            cell.filled = placed.filled;
            cell.clipped = placed.clipped;
            const QFontMetricsF &fm = metrics.at(font);
            const qreal lineHeight = placed.lineHeight * yScale;
            // The width left for text once the padding on both sides is taken off.
            const qreal innerWidth = cell.rect.width() - 2 * placed.padding * xScale;
            for (int i = 0; i < placed.lines.size(); ++i) {
                qreal x = cell.rect.left() + placed.padding * xScale;
                const qreal width = placed.shaped.at(i).width * xScale;
                // A centred line moves by half the spare width, a right-aligned one by all of it.
                // For example, inner width 100 and text width 60 move a centred line by 20. A line
                // as wide as the inner width, or wider, stays at the left padding.
                if (placed.alignment & (Qt::AlignHCenter | Qt::AlignRight) && width < innerWidth)
                    x += placed.alignment & Qt::AlignHCenter ? (innerWidth - width) / 2 : innerWidth - width;
                cell.lines.append(placed.lines.at(i));
                // Baseline: the cell's text top, plus i line heights, plus half of what the line
                // height leaves over the font height, plus the ascent. This centres each line's
                // font in its line.
                cell.origins.append(QPointF(x, placed.textTop * yScale + i * lineHeight
                                                    + (lineHeight - fm.height()) / 2 + fm.ascent()));
            }
            cells.append(cell);
        }
        bare.pages.append(cells);
    }
    return bare;
}

// The fair floor of the PDF: the same texts in the same fonts and places,
// cut where the report cuts them, with the same frames and grey, written by
// a bare QPdfWriter; each text shaped once, as it is drawn.
void writeBarePdf(const ReportDefinition &definition, const BarePages &bare, const QString &fileName)
{
    // Each page is drawn in three passes: grey fills first, then texts, then frames. Frames thus
    // lie over the grey and the text. The pen is 0.2 mm, converted to writer dots.
    QPdfWriter writer(fileName);
    writer.setPageLayout(definition.pageLayout());
    QPainter painter(&writer);
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * writer.logicalDpiX() / 25.4);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The current font index is carried across pages, so setFont is called only when a cell's font
    // differs from the last one drawn.
    int font = -1;
    for (qsizetype page = 0; page < bare.pages.size(); ++page) {
        if (page > 0)
            writer.newPage();
        const QList<BareCell> &cells = bare.pages.at(page);
        for (const BareCell &cell : cells) {
            if (cell.filled)
                painter.fillRect(cell.rect, headingFill);
        }
        for (const BareCell &cell : cells) {
            if (cell.lines.isEmpty())
                continue;
            if (cell.font != font) {
                font = cell.font;
                painter.setFont(bare.fonts.at(font));
            }
            // save and restore keep an intersecting clip from narrowing every later cell.
            if (cell.clipped) {
                painter.save();
                painter.setClipRect(cell.rect, Qt::IntersectClip);
            }
            for (qsizetype i = 0; i < cell.lines.size(); ++i)
                painter.drawText(cell.origins.at(i), cell.lines.at(i));
            if (cell.clipped)
                painter.restore();
        }
        for (const BareCell &cell : cells) {
            if (cell.framed)
                painter.drawRect(cell.rect);
        }
    }
}

// The report's PDF written as the preview writes it: on the worker thread,
// with the window's event loop running. The loop's longest stall (how much
// later than due a timer came) is noted.
struct ExportRun
{
    // Wall time from starting the export until its finished signal.
    double ms = 0;
    double longestStallMs = 0;
};

// The same timer with nothing else to do, for as long: how late the shared
// machine alone lets a timer come.
double longestIdleStallMs(double forMs)
{
    // Each timeout measures the time since the previous one, less the 5 ms interval. A timeout 12
    // ms after the last counts as 7 ms late. A single shot after forMs ends the loop.
    constexpr int tickMs = 5;
    double longest = 0;
    QEventLoop loop;
    QElapsedTimer sinceTurn;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(tickMs);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed() / 1e6 - tickMs);
        sinceTurn.restart();
    });
    QTimer::singleShot(int(forMs), &loop, &QEventLoop::quit);
    sinceTurn.start();
    turn.start();
    loop.exec();
    return longest;
}

// The export's finished signal quits the local loop and carries an empty string on success. The
// timers start before the export, so the first stall is measured from its start. A failure is
// thrown only after the loop has returned.
ExportRun exportOnWorker(const LaidOutReport &report, const QString &fileName)
{
    ExportRun run;
    QEventLoop loop;
    QString error;
    PdfExport pdf(report, fileName);
    QObject::connect(&pdf, &PdfExport::finished, &loop, [&](const QString &failure) {
        error = failure;
        loop.quit();
    });
    // A timer every few milliseconds, as a window's own work would come:
    // a timer of 0 ms would keep a core busy and take it from the worker.
    constexpr int tickMs = 5;
    QElapsedTimer sinceTurn;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(tickMs);
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTurn.nsecsElapsed() / 1e6 - tickMs);
        sinceTurn.restart();
    });
    QElapsedTimer timer;
    timer.start();
    sinceTurn.start();
    turn.start();
    pdf.start();
    loop.exec();
    run.ms = timer.nsecsElapsed() / 1e6;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return run;
}

// Steps in order: generate the library, read the rows while noting time and heap, count the text
// bytes, lay out once, then compare layout with bare measuring. After that it paints the preview's
// first page, compares the PDF sides, and prints both tables.
int runBenchmark(int books, int runs, int pdfRuns)
{
    out() << "Ferolin report benchmark: the book list of " << books << " books (Qt " << qVersion() << ")\n";
    out() << "Generating the library ..." << Qt::endl;
    Library library(books);

    QElapsedTimer timer;
    timer.start();
    const qint64 heapBefore = heapInUse();
    ReportData read = bookListData(*library.ndb.qksiazki, QStringLiteral("12.12.2026"));
    const double readMs = timer.nsecsElapsed() / 1e6;
    // heapRows - heapBefore is the heap held by the rows as read.
    const qint64 heapRows = heapInUse();

    // UTF-16 counts two bytes per QChar, UTF-8 the encoded size. "Łódź" is 8 bytes in UTF-16 and 7
    // in UTF-8.
    qint64 utf16 = 0;
    qint64 utf8 = 0;
    for (const QStringList &row : std::as_const(read.rows)) {
        for (const QString &text : row) {
            utf16 += text.size() * 2;
            utf8 += text.toUtf8().size();
        }
    }

    timer.restart();
    // The rows are moved into the report. heapLaidOut - heapBefore therefore covers the rows as
    // the report keeps them, plus the placement.
    auto laidOut = std::make_unique<LaidOutReport>(bookListDefinition(), std::move(read));
    const double paginateMs = timer.nsecsElapsed() / 1e6;
    const qint64 heapLaidOut = heapInUse();
    const int pages = laidOut->pageCount();
    // The rows taken back from the report are the input of every repeated layout and of the
    // preview.
    const ReportData data = laidOut->data();
    out() << "Read " << data.rows.size() << " rows in " << ms(readMs) << " ms; " << pages << " pages.\n" << Qt::endl;

    // Laying out every page (measuring and placing every cell) against the
    // bare measuring of the same texts.
    std::unique_ptr<LaidOutReport> timed;
    // The report side frees the previous run's report in the untimed reset. It sums the cells of
    // every page, so every page is laid out, and zero cells throws. The bare side has nothing to
    // free.
    const QList<Timing> layout = compare(runs, {
        {[&] { timed.reset(); },
         [&] {
             timed = std::make_unique<LaidOutReport>(bookListDefinition(), data);
             qsizetype cells = 0;
             for (int page = 0; page < timed->pageCount(); ++page)
                 cells += timed->page(page).cells.size();
             if (cells == 0)
                 throw std::runtime_error("no cells");
         }},
        {[] {}, [&] {
             if (measureBare(data) == 0)
                 throw std::runtime_error("no places");
         }},
    });
    // Frees the last timed report before the preview is measured.
    timed.reset();

    // The preview from nothing to its first page painted.
    timer.restart();
    {
        auto report = std::make_unique<LaidOutReport>(bookListDefinition(), data);
        ReportPreview preview(std::move(report));
        preview.show();
        if (!QTest::qWaitForWindowExposed(&preview))
            throw std::runtime_error("the preview did not show");
        // repaint paints the viewport at once rather than queuing a paint event.
        preview.pageView()->viewport()->repaint();
    }
    const double firstPageMs = timer.nsecsElapsed() / 1e6;

    QTemporaryDir pdfDir;
    const QString pdf = pdfDir.filePath(QStringLiteral("spis.pdf"));
    const QString barePdf = pdfDir.filePath(QStringLiteral("bare.pdf"));
    out() << "Preparing the bare side's cells ..." << Qt::endl;
    // The bare cells are read from the first laid-out report before any PDF timing.
    const BarePages bare = barePages(*laidOut);
    out() << "Writing the PDF " << pdfRuns << " times on each side ..." << Qt::endl;
    ExportRun longest;
    QList<double> pdfCpu;
    QList<double> barePdfCpu;
    // Each reset removes the previous file, so every run writes a new one. CPU time is noted in
    // every call, the warm-up included; medianAfterWarmUp drops that first sample.
    const QList<Timing> pdfTimes = compare(pdfRuns, {
        {[&] { QFile::remove(pdf); },
         [&] {
             const double cpu = processCpuMs();
             const ExportRun run = exportOnWorker(*laidOut, pdf);
             pdfCpu.append(processCpuMs() - cpu);
             // Keeps the run with the longest stall, the warm-up among them.
             if (run.longestStallMs > longest.longestStallMs)
                 longest = run;
         }},
        {[&] { QFile::remove(barePdf); },
         [&] {
             const double cpu = processCpuMs();
             writeBarePdf(laidOut->definition(), bare, barePdf);
             barePdfCpu.append(processCpuMs() - cpu);
         }},
    });
    // The idle loop runs as long as the median export, so the two stalls cover equal spans.
    const double idleStallMs = longestIdleStallMs(pdfTimes.at(0).medianMs);
    const double pdfCpuMs = medianAfterWarmUp(pdfCpu);
    const double barePdfCpuMs = medianAfterWarmUp(barePdfCpu);
    const double pdfMs = pdfTimes.at(0).medianMs;
    const double barePdfMs = pdfTimes.at(1).medianMs;

    const double layoutMs = layout.at(0).medianMs;
    const double bareMs = layout.at(1).medianMs;
    Table times({QStringLiteral("measure"), QStringLiteral("report"), QStringLiteral("bare"), QStringLiteral("ratio"),
                 QStringLiteral("target"), QStringLiteral("result")});
    times.addRow({QStringLiteral("lay out all pages, ms (median of ") + QString::number(runs) + QStringLiteral(")"),
                  ms(layoutMs), ms(bareMs), ratio(layoutMs, bareMs), QStringLiteral("<= 1.5"),
                  verdict(layoutMs <= 1.5 * bareMs)});
    // The first page is held against the layout of every page, not against the bare side.
    times.addRow({QStringLiteral("preview: first page painted, ms"), ms(firstPageMs), ms(layoutMs),
                  ratio(firstPageMs, layoutMs), QStringLiteral("<= 1.5"), verdict(firstPageMs <= 1.5 * layoutMs)});
    times.addRow({QStringLiteral("  (packing the rows and counting the pages, ms)"), ms(paginateMs), QString(), QString(), QString(), QString()});
    times.addRow({QStringLiteral("PDF of every page on the worker, ms (median of ") + QString::number(pdfRuns)
                      + QStringLiteral(")"),
                  ms(pdfMs), ms(barePdfMs), ratio(pdfMs, barePdfMs), QStringLiteral("<= 1.1"),
                  verdict(pdfMs <= 1.1 * barePdfMs)});
    times.addRow({QStringLiteral("  (fastest of each side, ms)"), ms(pdfTimes.at(0).minMs), ms(pdfTimes.at(1).minMs),
                  ratio(pdfTimes.at(0).minMs, pdfTimes.at(1).minMs), QString(), QString()});
    times.addRow({QStringLiteral("  CPU time of the process, all threads, ms (median)"), ms(pdfCpuMs), ms(barePdfCpuMs),
                  ratio(pdfCpuMs, barePdfCpuMs), QStringLiteral("<= 1.1"), verdict(pdfCpuMs <= 1.1 * barePdfCpuMs)});
    times.addRow({QStringLiteral("  longest stall of the window's event loop meanwhile, ms"), ms(longest.longestStallMs),
                  QString(), QString(), QStringLiteral("<= 50"), verdict(longest.longestStallMs <= 50)});
    times.addRow({QStringLiteral("  (the same loop with no export, as long, ms)"), ms(idleStallMs), QString(), QString(),
                  QString(), QString()});
    // File sizes are from the files left by the last run of each side.
    times.addRow({QStringLiteral("PDF file size, MB"), QString::number(QFileInfo(pdf).size() / 1048576.0, 'f', 1),
                  QString::number(QFileInfo(barePdf).size() / 1048576.0, 'f', 1),
                  ratio(QFileInfo(pdf).size(), QFileInfo(barePdf).size()), QStringLiteral("(info)"), QString()});
    times.print(out());

    // Covers reading and laying out, measured from before the rows were read.
    const qint64 held = heapLaidOut - heapBefore;
    out() << "\nMemory (heap in use)\n";
    Table memory({QStringLiteral("measure"), QStringLiteral("MB"), QStringLiteral("x raw UTF-16 text"),
                  QStringLiteral("x raw UTF-8 text")});
    auto addMemory = [&](const QString &what, qint64 bytes) {
        memory.addRow({what, QString::number(bytes / 1048576.0, 'f', 1), ratio(bytes, utf16), ratio(bytes, utf8)});
    };
    addMemory(QStringLiteral("raw text of the rows, UTF-16"), utf16);
    addMemory(QStringLiteral("rows as read (a QStringList a row)"), heapRows - heapBefore);
    addMemory(QStringLiteral("laid-out report (packed rows + placement)"), held);
    memory.print(out());
    // The target is twice the raw UTF-16 text.
    out() << "Target: laid-out report <= 2 x the raw text: " << verdict(held <= 2 * utf16) << " (UTF-16)\n";
    out() << "\nTimings on a shared machine vary; the ratios come from one run." << Qt::endl;
    return 0;
}

// Writes the three lists to folder. The rows test edge cases: a long address, an empty phone, an
// empty title, an overlong number, an empty number, and Polish letters.
void writeSamples(const QString &folder)
{
    QDir().mkpath(folder);
    ReportData staff;
    const QStringList surnames{"Kowalski", "Nowak", "Wiśniewska", "Wójcik", "Kamińska", "Lewandowski", "Żak",
                               "Śliwiński", "Łuczak", "Ćwiklińska", "Gałązka", "Zięba"};
    for (int row = 0; row < 60; ++row) {
        // The phone is empty on every fourth row (rows 0, 4, 8, …); row 3 has the long address.
        staff.rows << QStringList{surnames.at(row % surnames.size()) + QStringLiteral(" Jan"),
                                  row == 3 ? QStringLiteral("ul. Marszałka Józefa Piłsudskiego 124/18, 00-950 Warszawa")
                                           : QStringLiteral("ul. Długa %1, Łódź").arg(row + 1),
                                  row % 4 == 0 ? QString() : QStringLiteral("+48 600 100 %1").arg(100 + row)};
    }
    ReportData books;
    books.titleValues = {QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)};
    const QList<QStringList> titles{
        {"Pan Tadeusz", "Adam Mickiewicz", "978-83-01-00000-1"},
        {"Przygody dobrego wojaka Szwejka podczas wojny światowej, tom pierwszy i drugi", "Jaroslav Hašek", "83-07-01234-5"},
        {"Lalka", "Bolesław Prus", ""},
        {"", "Anonim", "9788301000001978830100000197883010000019788301"},
        {"Zażółć gęślą jaźń", "Łucja Żaneta Źdźbło-Ćwiklińska", "978-83-240-0000-0"}};
    for (int row = 0; row < 100; ++row)
        books.rows << titles.at(row % titles.size());
    ReportData timetable;
    timetable.titleValues = {QStringLiteral("1a")};
    // Seven heading values, one per day column, the last two empty.
    timetable.headingValues = QStringList{"8:00", "8:00", "8:55", "8:00", "9:45", "", ""};
    const QStringList subjects{"język polski", "matematyka", "Wychowanie fizyczne i zdrowotne z elementami tańca",
                               "", "historia", "religia"};
    for (int row = 0; row < 20; ++row) {
        QStringList lesson;
        for (int day = 0; day < 7; ++day)
            lesson << (day == 6 && row > 0 ? QString() : subjects.at((row + day) % subjects.size()));
        timetable.rows << lesson;
    }
    // The reports are made on the heap and each one is deleted right after its file is written.
    const QList<std::pair<QString, LaidOutReport *>> reports{
        {QStringLiteral("staff.pdf"), new LaidOutReport(staffListDefinition(), staff)},
        {QStringLiteral("books.pdf"), new LaidOutReport(bookListDefinition(), books)},
        {QStringLiteral("timetable.pdf"), new LaidOutReport(timetableDefinition(), timetable)}};
    for (const auto &[name, report] : reports) {
        // An empty string from writePdf is printed as "written"; any other string is printed as
        // the error.
        const QString error = writePdf(*report, QDir(folder).filePath(name));
        out() << name << ": " << report->pageCount() << " pages " << (error.isEmpty() ? QStringLiteral("written") : error)
              << Qt::endl;
        delete report;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ferolin-reportbench"));
    // Prepares the database environment before any Library opens one.
    Firebird::prepareEnvironment();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the report renderer on a large book list."));
    parser.addHelpOption();
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books to generate."),
                                         QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs of the layout."),
                                        QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption pdfRunsOption(QStringLiteral("pdf-runs"), QStringLiteral("Timed runs of each PDF side."),
                                           QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption samplesOption(QStringLiteral("samples"),
                                           QStringLiteral("Write the three lists with sample rows as PDF files."),
                                           QStringLiteral("folder"));
    const QCommandLineOption showOption(QStringLiteral("show"), QStringLiteral("Show the book list in the preview."));
    parser.addOptions({booksOption, runsOption, pdfRunsOption, samplesOption, showOption});
    parser.process(app);

    try {
        // --samples and --show each do their own work and return, so they skip the benchmark.
        // --samples is checked first.
        if (parser.isSet(samplesOption)) {
            writeSamples(parser.value(samplesOption));
            return 0;
        }
        if (parser.isSet(showOption)) {
            // Translations and the look are installed only for the window that is shown.
            installPolishTranslations(app);
            installLook(app);
            Library library(parser.value(booksOption).toInt());
            showReport(std::make_unique<LaidOutReport>(
                           bookListDefinition(), bookListData(*library.ndb.qksiazki, QStringLiteral("12.12.2026"))),
                       {}, nullptr);
            return 0;
        }
        // std::max keeps at least one timed run, even when a count is 0 or not a number, since
        // toInt gives 0.
        return runBenchmark(parser.value(booksOption).toInt(), std::max(1, parser.value(runsOption).toInt()),
                            std::max(1, parser.value(pdfRunsOption).toInt()));
    } catch (const std::exception &error) {
        out() << "Failed: " << error.what() << Qt::endl;
        return 1;
    }
}
