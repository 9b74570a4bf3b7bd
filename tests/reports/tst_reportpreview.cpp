// The preview window: where it opens, paging through a long list without
// making its pages ahead of time, zoom, and saving as PDF through the file
// dialog; a PDF never left half-written under the chosen name.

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
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>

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

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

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
    click(&preview, "pdfButton");
    QTRY_COMPARE(answers.pending(), 0);
    QCOMPARE(answers.unexpected(), 0);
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
    const QByteArray before("%PDF- poprzednia wersja");
    if (earlier) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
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
    if (earlier) {
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), before);
    }
    if (how == "full") {
        QCOMPARE(error, QStringLiteral("Nie można zapisać pliku „%1”.").arg(file));
    } else {
        QCOMPARE(error, QString()); // the user's own choice, not a failure
        QCOMPARE(pagesAsked, 2);
    }
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
