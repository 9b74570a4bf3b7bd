/*
 * Shows a laid-out report in a modal dialog around a PageView, with a toolbar and shortcuts for
 * zoom, page navigation, printing and PDF export. The page spin box and the view follow each
 * other: the spin box moves the view, and the view's currentPageChanged sets the spin box with its
 * signals blocked. Printing runs inside print() itself, with a PageProgress bar that can abort it.
 * PDF export is handed to a PdfExport object and watched by a progress dialog polled on a timer.
 * endExport tears both down and emits pdfExportFinished; m_export is non-null from exportPdf until
 * endExport.
 */
#include "reportpreview.h"

#include "errorbox.h"
#include "filedialogs.h"
#include "pageview.h"
#include "pdfexport.h"
#include "reportpainter.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace Ferolin::Reports {

namespace {

// Zoom ladder in ascending order, walked by zoomIn and zoomOut. A fitted zoom between two steps
// moves to the nearest step in the chosen direction: 0.83 goes to 1.0 on zoom in and to 0.75 on
// zoom out.
const QList<qreal> zoomSteps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};

// Where the last PDF went, proposed again for the next one.
QString &lastPdfFolder()
{
    // A function-local static, set to the user's documents folder on the first call. saveAsPdf
    // writes through the returned reference, so every later preview in the process proposes the
    // last folder used.
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

// autoDefault is off because inside a QDialog an auto-default button would be pressed by Enter,
// for example while typing a page number in the spin box.
QPushButton *button(const QString &text, const QString &name, const QString &toolTip, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    made->setToolTip(toolTip);
    made->setAutoDefault(false);
    return made;
}

// Long work with a bar and "Anuluj": set to the page about to be done;
// false once the user has cancelled.
class PageProgress
{
public:
    // The range runs from 0 to pages, counted from the first page of the job. With a 400 ms
    // minimum duration, a short job ends before the dialog ever appears.
    PageProgress(const QString &label, int pages, QWidget *parent)
        : m_dialog(label, QStringLiteral("Anuluj"), 0, pages, parent)
    {
        m_dialog.setWindowTitle(applicationTitle);
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
    }

    // Setting the value of a modal progress dialog processes events, so a click on Anuluj is seen
    // here. The caller checks the result before each page.
    bool step(int page)
    {
        m_dialog.setValue(page);
        return !m_dialog.wasCanceled();
    }

    bool cancelled() const { return m_dialog.wasCanceled(); }

private:
    QProgressDialog m_dialog;
};

} // namespace

// m_documentName is declared after m_report, so the report is already owned when the name falls
// back to its definition. The report must not be null.
ReportPreview::ReportPreview(std::unique_ptr<LaidOutReport> report, const QString &documentName, QWidget *parent)
    : QDialog(parent)
    , m_report(std::move(report))
    , m_documentName(documentName.isEmpty() ? m_report->definition().name : documentName)
{
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(QStringLiteral("Podgląd wydruku – %1").arg(m_documentName));
    setModal(true);

    auto *print = button(QStringLiteral("Drukuj"), QStringLiteral("printButton"), QStringLiteral("Drukuj (Ctrl+P)"), this);
    auto *pdf = button(QStringLiteral("Zapisz jako PDF"), QStringLiteral("pdfButton"), QStringLiteral("Zapisz jako plik PDF (Ctrl+S)"), this);
    auto *zoomOut = button(QStringLiteral("−"), QStringLiteral("zoomOutButton"), QStringLiteral("Pomniejsz (Ctrl+-)"), this);
    auto *zoomIn = button(QStringLiteral("+"), QStringLiteral("zoomInButton"), QStringLiteral("Powiększ (Ctrl++)"), this);
    auto *fitWidth = button(QStringLiteral("Szerokość strony"), QStringLiteral("fitWidthButton"), QStringLiteral("Dopasuj do szerokości strony"), this);
    auto *fitPage = button(QStringLiteral("Cała strona"), QStringLiteral("fitPageButton"), QStringLiteral("Pokaż całą stronę"), this);
    auto *firstPage = button({}, QStringLiteral("firstPageButton"), QStringLiteral("Pierwsza strona (Home)"), this);
    auto *previousPage = button({}, QStringLiteral("previousPageButton"), QStringLiteral("Poprzednia strona"), this);
    auto *nextPage = button({}, QStringLiteral("nextPageButton"), QStringLiteral("Następna strona"), this);
    auto *lastPage = button({}, QStringLiteral("lastPageButton"), QStringLiteral("Ostatnia strona (End)"), this);
    auto *close = button(QStringLiteral("Zamknij"), QStringLiteral("closeButton"), QStringLiteral("Zamknij podgląd (Esc)"), this);

    // The page arrows are the style's own, which every font can show.
    firstPage->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    previousPage->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    nextPage->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    lastPage->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    for (QPushButton *arrow : {firstPage, previousPage, nextPage, lastPage})
        arrow->setAccessibleName(arrow->toolTip());
    // Sign and arrow buttons need no more room than their sign.
    for (QPushButton *narrow : {zoomOut, zoomIn, firstPage, previousPage, nextPage, lastPage})
        narrow->setStyleSheet(QStringLiteral("QPushButton { min-width: 30px; padding: 0 6px; }"));

    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    // Sized for the widest text the label can show, so the toolbar does not shift as the
    // percentage changes length.
    m_zoomLabel->setMinimumWidth(m_zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral("0000 %")));
    m_zoomLabel->setAlignment(Qt::AlignCenter);

    const int pageCount = m_report->pageCount();
    m_pageSpin = new QSpinBox(this);
    m_pageSpin->setObjectName(QStringLiteral("pageSpin"));
    // The spin box counts pages from 1 while PageView counts from 0; each handler below converts
    // by one.
    m_pageSpin->setRange(1, pageCount);
    m_pageSpin->setAccessibleName(QStringLiteral("Strona"));
    auto *pageLabel = new QLabel(QStringLiteral("Strona"), this);
    pageLabel->setBuddy(m_pageSpin);
    auto *pageCountLabel = new QLabel(QStringLiteral("z %1").arg(pageCount), this);
    pageCountLabel->setObjectName(QStringLiteral("pageCountLabel"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addSpacing(16);
    bar->addWidget(zoomOut);
    bar->addWidget(m_zoomLabel);
    bar->addWidget(zoomIn);
    bar->addWidget(fitWidth);
    bar->addWidget(fitPage);
    bar->addSpacing(16);
    bar->addWidget(firstPage);
    bar->addWidget(previousPage);
    bar->addWidget(pageLabel);
    bar->addWidget(m_pageSpin);
    bar->addWidget(pageCountLabel);
    bar->addWidget(nextPage);
    bar->addWidget(lastPage);
    bar->addStretch();
    bar->addWidget(close);

    m_view = new PageView(m_report.get(), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_view, 1);

    connect(print, &QPushButton::clicked, this, &ReportPreview::print);
    connect(pdf, &QPushButton::clicked, this, &ReportPreview::saveAsPdf);
    connect(zoomIn, &QPushButton::clicked, this, &ReportPreview::zoomIn);
    connect(zoomOut, &QPushButton::clicked, this, &ReportPreview::zoomOut);
    connect(fitWidth, &QPushButton::clicked, this, &ReportPreview::fitWidth);
    connect(fitPage, &QPushButton::clicked, this, &ReportPreview::fitPage);
    connect(firstPage, &QPushButton::clicked, this, [this] { m_view->showPage(0); });
    connect(previousPage, &QPushButton::clicked, this, [this] { m_view->showPage(m_view->currentPage() - 1); });
    connect(nextPage, &QPushButton::clicked, this, [this] { m_view->showPage(m_view->currentPage() + 1); });
    connect(lastPage, &QPushButton::clicked, this, [this] { m_view->showPage(m_report->pageCount() - 1); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The comparison skips a showPage call for the page the view already shows.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != m_view->currentPage())
            m_view->showPage(page - 1);
    });
    connect(m_view, &PageView::currentPageChanged, this, &ReportPreview::showCurrentPage);

    new QShortcut(QKeySequence::Print, this, this, &ReportPreview::print);
    new QShortcut(QKeySequence::Save, this, this, &ReportPreview::saveAsPdf);
    new QShortcut(QKeySequence::ZoomIn, this, this, &ReportPreview::zoomIn);
    // Binds Ctrl+= as a second zoom-in key, so the unshifted key also zooms in on layouts where +
    // needs Shift.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), this, this, &ReportPreview::zoomIn);
    new QShortcut(QKeySequence::ZoomOut, this, this, &ReportPreview::zoomOut);
    new QShortcut(QKeySequence(Qt::Key_Home), this, this, [this] { m_view->showPage(0); });
    new QShortcut(QKeySequence(Qt::Key_End), this, this, [this] { m_view->showPage(m_report->pageCount() - 1); });

    setZoom(1.0);
    // The dialog takes nine tenths of the available area of the parent's screen, or of the primary
    // screen without a parent. For example, 1920×1040 gives 1728×936.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        resize(room.width() * 9 / 10, room.height() * 9 / 10);
    }
    m_view->setFocus();
}

ReportPreview::~ReportPreview()
{
    // The export reads the report: it is stopped, and its file removed,
    // before the report goes.
    delete m_export;
}

// The label shows the zoom read back from the view rather than the argument, so the two always
// agree; 1.25 shows as 125 %.
void ReportPreview::setZoom(qreal zoom)
{
    m_view->setZoom(zoom);
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(m_view->zoom() * 100)));
}

void ReportPreview::zoomIn()
{
    // Takes the first step above the current zoom by more than 0.001, so a zoom that equals a step
    // only up to rounding still advances. 1.0 goes to 1.25; at 4.0 no step is larger and the zoom
    // stays.
    for (qreal step : zoomSteps) {
        if (step > m_view->zoom() + 0.001) {
            setZoom(step);
            return;
        }
    }
}

void ReportPreview::zoomOut()
{
    // Mirrors zoomIn from the top of the ladder: 1.0 goes to 0.75, and at 0.25 nothing changes.
    for (auto step = zoomSteps.crbegin(); step != zoomSteps.crend(); ++step) {
        if (*step < m_view->zoom() - 0.001) {
            setZoom(*step);
            return;
        }
    }
}

void ReportPreview::fitWidth()
{
    setZoom(m_view->fitWidthZoom());
}

void ReportPreview::fitPage()
{
    setZoom(m_view->fitPageZoom());
    // After the zoom, the current page is shown again so the view returns to the page being read.
    m_view->showPage(m_view->currentPage());
}

void ReportPreview::showCurrentPage(int page)
{
    // Blocks valueChanged while the value is set, so a change that comes from the view is not sent
    // back to it as a showPage call.
    const QSignalBlocker quiet(m_pageSpin);
    m_pageSpin->setValue(page + 1);
}

QString ReportPreview::proposedFileName(const QString &folder) const
{
    return proposedFilePath(folder, m_documentName, QStringLiteral("wydruk"), QStringLiteral(".pdf"));
}

QString ReportPreview::printPages(QPrinter &printer, int first, int last)
{
    // Clamps the pages into the report and keeps last at or after first. With 10 pages, -3..99
    // becomes 0..9 and 5..2 becomes 5..5.
    first = std::clamp(first, 0, m_report->pageCount() - 1);
    last = std::clamp(last, first, m_report->pageCount() - 1);
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("Nie można rozpocząć drukowania na drukarce „%1”.").arg(printer.printerName());
    PageProgress progress(QStringLiteral("Drukowanie…"), last - first + 1, this);
    for (int page = first; page <= last; ++page) {
        // A cancel aborts the printer job and returns an empty text, because a stop is not an
        // error for the caller.
        if (!progress.step(page - first)) {
            printer.abort();
            return {};
        }
        // begin() already opened the first sheet, so a new page is requested only from the second
        // one on.
        if (page > first && !printer.newPage()) {
            painter.end();
            return QStringLiteral("Drukowanie przerwane: drukarka nie przyjęła kolejnej strony.");
        }
        paintPage(painter, m_report->page(page));
    }
    // Reaching the maximum lets the dialog reset and close, which QProgressDialog does by default.
    progress.step(last - first + 1);
    if (!painter.end())
        return QStringLiteral("Drukowanie nie powiodło się.");
    return {};
}

void ReportPreview::print()
{
    // The default constructor picks the system's default printer.
    QPrinter printer(QPrinter::HighResolution);
    // Full-page mode puts the painter's origin at the paper corner rather than at the printable
    // area, which is where paintPage draws the sheet's top left corner.
    printer.setPageLayout(m_report->definition().pageLayout());
    printer.setFullPage(true);
    printer.setDocName(m_documentName);
    printer.setCreator(QStringLiteral("Ferolin"));

    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("printDialog"));
    dialog.setWindowTitle(QStringLiteral("Drukuj"));
    dialog.setMinMax(1, m_report->pageCount());
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;

    int first = 0;
    int last = m_report->pageCount() - 1;
    // The dialog's page numbers are 1-based and are converted here. printPages clamps the result,
    // and current-page printing uses the page shown in the view.
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage() - 1;
        last = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_view->currentPage();
    }
    const QString error = printPages(printer, first, last);
    if (!error.isEmpty())
        reportFailure(QStringLiteral("Nie udało się wydrukować raportu."), error);
}

void ReportPreview::saveAsPdf()
{
    QString fileName = askSaveFileName(this, QStringLiteral("Zapisz jako PDF"), proposedFileName(lastPdfFolder()),
                                       QStringLiteral("Dokument PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    // Adds .pdf unless the suffix is already pdf in any case: raport becomes raport.pdf,
    // raport.PDF stays as it is, and raport.txt becomes raport.txt.pdf.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
        fileName += QStringLiteral(".pdf");
    // The folder is remembered before the export, even if the export then fails. While another
    // export runs, exportPdf returns false and this request is dropped.
    lastPdfFolder() = QFileInfo(fileName).absolutePath();

    exportPdf(fileName);
}

bool ReportPreview::exportPdf(const QString &fileName)
{
    if (m_export)
        return false;
    m_export = new PdfExport(*m_report, fileName, this);
    m_exportProgress = new QProgressDialog(QStringLiteral("Zapisywanie pliku PDF…"), QStringLiteral("Anuluj"), 0,
                                           m_report->pageCount(), this);
    m_exportProgress->setObjectName(QStringLiteral("pdfProgress"));
    m_exportProgress->setWindowTitle(applicationTitle);
    m_exportProgress->setWindowModality(Qt::WindowModal);
    m_exportProgress->setMinimumDuration(400);
    // Without these two settings, reaching the maximum would reset and hide the dialog before
    // finished arrives; endExport hides it instead.
    m_exportProgress->setAutoReset(false);
    m_exportProgress->setAutoClose(false);
    // The bar follows the pages on a timer of its own: a modal progress
    // dialog handles events inside setValue(), and a timer is never entered
    // twice.
    auto *ticker = new QTimer(m_exportProgress);
    // Every 100 ms the bar is set to pagesDone(). The timer is a child of the progress dialog, so
    // it goes away with that dialog.
    ticker->setInterval(100);
    connect(ticker, &QTimer::timeout, m_exportProgress, [this] {
        // Both pointers are checked because endExport clears them before the deferred deletions
        // run.
        if (m_export && m_exportProgress)
            m_exportProgress->setValue(m_export->pagesDone());
    });
    // Anuluj only asks the export to stop; the dialog stays until finished reaches endExport.
    connect(m_exportProgress, &QProgressDialog::canceled, m_export, &PdfExport::cancel);
    connect(m_export, &PdfExport::finished, this, &ReportPreview::endExport);
    // The export starts only after finished is connected, so its end cannot be missed.
    m_export->start();
    m_exportProgress->setValue(0);
    ticker->start();
    return true;
}

void ReportPreview::endExport(const QString &error)
{
    const QString fileName = m_export->fileName();
    // Both may be inside a call of their own (the bar's setValue handles
    // events): they go once control is back in the event loop.
    m_export->deleteLater();
    m_export = nullptr;
    // The deletion is deferred, so the dialog is hidden at once.
    m_exportProgress->hide();
    m_exportProgress->deleteLater();
    m_exportProgress = nullptr;
    // The failure is shown here, so listeners get an error already shown to the user. An empty
    // error covers both a file written whole and a stop by the user.
    if (!error.isEmpty())
        reportFailure(QStringLiteral("Nie udało się zapisać raportu do pliku PDF."), error);
    // Emitted after both pointers are cleared, so a handler sees isExporting() false and may start
    // another export.
    Q_EMIT pdfExportFinished(fileName, error);
}

void showReport(std::unique_ptr<LaidOutReport> report, const QString &documentName, QWidget *parent)
{
    // The report it owns is destroyed when exec() returns and the dialog leaves scope.
    ReportPreview preview(std::move(report), documentName, parent);
    preview.exec();
}

} // namespace Ferolin::Reports
