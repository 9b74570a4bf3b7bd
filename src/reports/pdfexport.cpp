/*
 * Runs writePdf on a QThread made by start(). Two atomics are shared with the worker: the page
 * counter its callback stores and pagesDone() reads, and the cancel flag the callback checks
 * before going on. The thread's finished signal becomes finished() with the worker's error, and
 * destruction disconnects, cancels and joins the thread before deleting it.
 */
#include "pdfexport.h"

#include "reportlayout.h"
#include "reportpainter.h"

#include <QThread>

namespace Ferolin::Reports {

PdfExport::PdfExport(const LaidOutReport &report, const QString &fileName, QObject *parent)
    : QObject(parent)
    , m_report(report)
    , m_fileName(fileName)
{
}

PdfExport::~PdfExport()
{
    stopAndWait();
}

int PdfExport::pageCount() const
{
    return m_report.pageCount();
}

bool PdfExport::isRunning() const
{
    return m_thread && !m_thread->isFinished();
}

void PdfExport::start()
{
    // A second start() does nothing, even once the first run has ended.
    if (m_thread)
        return;
    m_thread = QThread::create([this] {
        m_error = writePdf(m_report, m_fileName, [this](int page) {
            m_pagesDone.store(page, std::memory_order_relaxed);
            return !m_cancelled.load();
        });
        // A run that was not cancelled ends with pagesDone() equal to pageCount(), whatever page
        // the last callback stored.
        if (!m_cancelled.load())
            m_pagesDone.store(m_report.pageCount(), std::memory_order_relaxed);
    });
    m_thread->setObjectName(QStringLiteral("pdfExport"));
    // Told in this object's thread once the worker has ended, so that the
    // error it wrote is read after it was written.
    connect(m_thread, &QThread::finished, this, [this] { Q_EMIT finished(m_error); });
    m_thread->start();
}

void PdfExport::cancel()
{
    m_cancelled.store(true);
}

void PdfExport::stopAndWait()
{
    if (!m_thread)
        return;
    // Disconnected before waiting, so finished() is not emitted for a run the destructor ends.
    m_thread->disconnect(this);
    m_cancelled.store(true);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

} // namespace Ferolin::Reports
