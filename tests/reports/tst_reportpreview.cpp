// The preview window: where it opens, paging through a long list without
// making its pages ahead of time, zoom, and saving as PDF through the file
// dialog; the PDF written behind a window that answers, never left
// half-written under the chosen name, however the writing ends.

#include "modalanswers.h"
#include "pageview.h"
#include "printouts.h"
#include "reportpainter.h"
#include "reportpreview.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <optional>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Ferolin::Reports;

namespace {

std::unique_ptr<LaidOutReport> bookList(int books)
{
    ReportData data;
    data.titleValues = {QStringLiteral("12.12.2026")};
    data.rows.reserve(books);
    for (int book = 0; book < books; ++book)
        data.rows.append({QStringLiteral("Tytuł %1").arg(book), QStringLiteral("Autor"), QString()});
    return std::make_unique<LaidOutReport>(bookListDefinition(), data);
}

void click(QWidget *window, const char *name)
{
    auto *button = window->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    button->click();
    QApplication::processEvents();
}

// A disk that takes only so many bytes of any file, as a full one would:
// writes past the limit fail (the signal that would end the process is
// ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

// What a file of the chosen name held before the PDF was written.
const QByteArray earlierPdf("%PDF- poprzednia wersja");

void writeEarlierFile(const QString &file)
{
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(earlierPdf);
}

QByteArray contentsOf(const QString &file)
{
    QFile read(file);
    return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
}

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A folder into which no file can be written, by the administrator either
// (who passes over permissions: the folder is then made immutable too).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        ::chmod(m_path.constData(), 0555);
        if (writable())
            m_immutable = setImmutable(true);
    }
    ~ReadOnlyFolder()
    {
        if (m_immutable)
            setImmutable(false);
        ::chmod(m_path.constData(), 0755);
    }

    bool writable() const
    {
        const QByteArray probe = m_path + "/.proba";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_immutable = false;
};

} // namespace

class TestReportPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensOnTheFirstPageAndMakesOnlyWhatShows();
    void zoomSteps();
    void savesAsPdf();
    void pdfNeverHalfWritten_data();
    void pdfNeverHalfWritten();
    void exportRunsWhileTheWindowAnswers();
    void stoppedExportLeavesNoFile_data();
    void stoppedExportLeavesNoFile();
    void readOnlyFolderIsShownInPolish();
    // Last: once the application is told to exit, no event loop runs again.
    void programClosedDuringExportLeavesNoFile();
};

void TestReportPreview::opensOnTheFirstPageAndMakesOnlyWhatShows()
{
    // 90,000 books: 2,000 pages.
    ReportPreview preview(bookList(42 + 45 * 1999));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QApplication::processEvents();

    PageView *view = preview.pageView();
    QCOMPARE(preview.report().pageCount(), 2000);
    QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("pageCountLabel"))->text(), QStringLiteral("z 2000"));
    QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("zoomLabel"))->text(), QStringLiteral("100 %"));
    QCOMPARE(view->currentPage(), 0);
    QVERIFY2(view->pagesMade() >= 1 && view->pagesMade() <= 2, qPrintable(QString::number(view->pagesMade())));

    auto *spin = preview.findChild<QSpinBox *>(QStringLiteral("pageSpin"));
    click(&preview, "nextPageButton");
    QCOMPARE(view->currentPage(), 1);
    QCOMPARE(spin->value(), 2);
    click(&preview, "lastPageButton");
    QCOMPARE(view->currentPage(), 1999);
    QCOMPARE(spin->value(), 2000);
    spin->setValue(700);
    QCOMPARE(view->currentPage(), 699);
    click(&preview, "previousPageButton");
    QCOMPARE(spin->value(), 699);
    click(&preview, "firstPageButton");
    QCOMPARE(spin->value(), 1);
    QApplication::processEvents();
    QVERIFY2(view->pagesMade() < 20, qPrintable(QString::number(view->pagesMade())));
}

void TestReportPreview::zoomSteps()
{
    ReportPreview preview(bookList(100));
    preview.resize(1000, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *zoom = preview.findChild<QLabel *>(QStringLiteral("zoomLabel"));
    click(&preview, "zoomInButton");
    QCOMPARE(zoom->text(), QStringLiteral("125 %"));
    click(&preview, "zoomOutButton");
    click(&preview, "zoomOutButton");
    QCOMPARE(zoom->text(), QStringLiteral("75 %"));

    // A whole page fits in sight; the page's width fills the view's.
    PageView *view = preview.pageView();
    click(&preview, "fitPageButton");
    const qreal dotsPerMm = view->logicalDpiY() / 25.4 * view->zoom();
    QVERIFY(297 * dotsPerMm <= view->viewport()->height());
    click(&preview, "fitWidthButton");
    const qreal width = 210 * view->logicalDpiX() / 25.4 * view->zoom();
    QVERIFY(width <= view->viewport()->width());
    QVERIFY(width > view->viewport()->width() - 60);
}

void TestReportPreview::savesAsPdf()
{
    QTemporaryDir dir;
    ReportData data;
    data.titleValues = {QStringLiteral("1/a")};
    data.headingValues = QStringList{"8:00", "", "", "", "", "", ""};
    ReportPreview preview(std::make_unique<LaidOutReport>(timetableDefinition(), data), QStringLiteral("Plan zajęć 1/a"));
    // A name from the report and the day, without the characters a file name cannot hold.
    const QString proposed = preview.proposedFileName(dir.path());
    QCOMPARE(proposed, dir.filePath(QStringLiteral("Plan zajęć 1-a %1.pdf").arg(QDate::currentDate().toString(Qt::ISODate))));

    const QString chosen = dir.filePath(QStringLiteral("plan"));
    ModalAnswers answers;
    answers.then([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(chosen);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // Shown modeless, so that the answers see the file dialog alone.
    preview.setModal(false);
    preview.show();
    QSignalSpy written(&preview, &ReportPreview::pdfExportFinished);
    click(&preview, "pdfButton");
    QTRY_COMPARE(answers.pending(), 0);
    QVERIFY(written.count() == 1 || written.wait(60000));
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(written.at(0).at(1).toString(), QString());
    // The suffix is added when the name lacks it.
    QFile file(chosen + QStringLiteral(".pdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
}

void TestReportPreview::pdfNeverHalfWritten_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("earlier"); // a file of that name was there before
    QTest::newRow("disk full at the end, over an earlier file") << "full" << true;
    QTest::newRow("disk full at the end") << "full" << false;
    QTest::newRow("stopped on the second page, over an earlier file") << "stopped" << true;
    QTest::newRow("stopped on the second page") << "stopped" << false;
    QTest::newRow("written whole, over an earlier file") << "whole" << true;
}

void TestReportPreview::pdfNeverHalfWritten()
{
    QFETCH(QString, how);
    QFETCH(bool, earlier);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.pdf"));
    if (earlier)
        writeEarlierFile(file);
    const std::unique_ptr<LaidOutReport> report = bookList(42 + 45 * 199); // 200 pages, far more than 20 kB
    QString error;
    int pagesAsked = 0;
    {
        std::optional<FileSizeLimit> full;
        if (how == "full")
            full.emplace(20000);
        error = writePdf(*report, file, [&](int page) {
            ++pagesAsked;
            return how != "stopped" || page < 1;
        });
    }

    QCOMPARE(filesIn(dir), earlier || how == "whole" ? QStringList{"lista.pdf"} : QStringList{});
    QFile written(file);
    if (how == "whole") {
        QCOMPARE(error, QString());
        QCOMPARE(pagesAsked, 200);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.size() > 20000);
        QVERIFY(written.readAll().trimmed().endsWith("%%EOF"));
        return;
    }
    // What was there before stays as it was; nothing else is left behind.
    if (earlier)
        QCOMPARE(contentsOf(file), earlierPdf);
    if (how == "full") {
        QCOMPARE(error, QStringLiteral("Nie można zapisać pliku „%1”.").arg(file));
    } else {
        QCOMPARE(error, QString()); // the user's own choice, not a failure
        QCOMPARE(pagesAsked, 2);
    }
}

void TestReportPreview::exportRunsWhileTheWindowAnswers()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.pdf"));
    ReportPreview preview(bookList(42 + 45 * 299)); // 300 pages
    preview.setModal(false);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    QSignalSpy finished(&preview, &ReportPreview::pdfExportFinished);
    int ticksWhileWriting = 0;
    int barValue = 0;
    QTimer ticker;
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, &preview, [&] {
        if (!preview.isExporting())
            return;
        ++ticksWhileWriting;
        if (auto *bar = preview.findChild<QProgressDialog *>(QStringLiteral("pdfProgress")))
            barValue = std::max(barValue, bar->value());
    });
    ticker.start();

    QVERIFY(preview.exportPdf(file));
    // The call comes back at once; the pages are written behind it.
    QCOMPARE(finished.count(), 0);
    QVERIFY(preview.isExporting());
    QVERIFY(!preview.exportPdf(dir.filePath(QStringLiteral("druga.pdf")))); // one at a time

    QVERIFY(finished.wait(120000));
    QCOMPARE(finished.at(0).at(0).toString(), file);
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QVERIFY(!preview.isExporting());
    // The event loop ran while the pages were written, and the bar moved.
    QVERIFY2(ticksWhileWriting > 1, qPrintable(QString::number(ticksWhileWriting)));
    QVERIFY(barValue > 0);
    QCOMPARE(filesIn(dir), QStringList{"lista.pdf"});
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().trimmed().endsWith("%%EOF"));
}

void TestReportPreview::stoppedExportLeavesNoFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("earlier"); // a file of that name was there before
    for (const char *how : {"Anuluj", "preview closed"}) {
        QTest::addRow("%s", how) << how << false;
        QTest::addRow("%s, over an earlier file", how) << how << true;
    }
}

void TestReportPreview::stoppedExportLeavesNoFile()
{
    QFETCH(QString, how);
    QFETCH(bool, earlier);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.pdf"));
    if (earlier)
        writeEarlierFile(file);

    auto preview = std::make_unique<ReportPreview>(bookList(42 + 45 * 299)); // 300 pages
    QSignalSpy finished(preview.get(), &ReportPreview::pdfExportFinished);
    if (how == "Anuluj") {
        QVERIFY(preview->exportPdf(file));
        auto *progress = preview->findChild<QProgressDialog *>(QStringLiteral("pdfProgress"));
        QVERIFY(progress);
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Anuluj"));
        cancel->click();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(1).toString(), QString()); // the user's own choice, not a failure
        QVERIFY(!preview->isExporting());
    } else {
        QVERIFY(preview->exportPdf(file));
        preview.reset();
    }

    // Nothing is left behind; what was there before stays as it was.
    QCOMPARE(filesIn(dir), earlier ? QStringList{"lista.pdf"} : QStringList{});
    if (earlier)
        QCOMPARE(contentsOf(file), earlierPdf);
}

void TestReportPreview::readOnlyFolderIsShownInPolish()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("tylko do odczytu"));
    QVERIFY(QDir().mkpath(folder));
    ReadOnlyFolder readOnly(folder);
    QVERIFY2(!readOnly.writable(), "the folder could not be made read-only");
    const QString file = folder + QStringLiteral("/lista.pdf");

    ReportPreview preview(bookList(100));
    ModalAnswers answers;
    answers.then(ModalAnswers::pressOkInMessageBox());
    QSignalSpy finished(&preview, &ReportPreview::pdfExportFinished);
    QVERIFY(preview.exportPdf(file));
    QVERIFY(finished.wait(60000));

    const QString reason = QStringLiteral("Nie można zapisać pliku „%1”.").arg(file);
    QCOMPARE(finished.at(0).at(1).toString(), reason);
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
    const QList<ModalAnswers::Seen> boxes = answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).headline, QStringLiteral("Nie udało się zapisać raportu do pliku PDF."));
    QCOMPARE(boxes.at(0).details, reason);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void TestReportPreview::programClosedDuringExportLeavesNoFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lista.pdf"));
    writeEarlierFile(file);
    auto preview = std::make_unique<ReportPreview>(bookList(42 + 45 * 299)); // 300 pages
    // The program is closed while the preview writes: every event loop
    // ends, the preview's included, and the preview goes.
    QTimer::singleShot(0, preview.get(), [&] {
        QVERIFY(preview->exportPdf(file));
        QCoreApplication::exit(0);
    });
    preview->exec();
    QVERIFY(preview->isExporting());
    preview.reset();

    QCOMPARE(filesIn(dir), QStringList{"lista.pdf"});
    QCOMPARE(contentsOf(file), earlierPdf);
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
