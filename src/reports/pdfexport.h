#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class QThread;

namespace Ferolin::Reports {

class LaidOutReport;

// Writes a laid-out report to a PDF file on a thread of its own, so that
// the window answers while thousands of pages are written. The report must
// outlive the export; it is only read. Destroying the export stops the
// writing and waits for it: nothing is left under the chosen name unless it
// was written whole, and a file that was there before stays as it was.
class PdfExport : public QObject
{
    Q_OBJECT

public:
    PdfExport(const LaidOutReport &report, const QString &fileName, QObject *parent = nullptr);
    ~PdfExport() override;

    QString fileName() const { return m_fileName; }
    int pageCount() const;
    // Pages written so far; may be read while the writing goes on.
    int pagesDone() const { return m_pagesDone.load(std::memory_order_relaxed); }
    bool isRunning() const;
    bool wasCancelled() const { return m_cancelled.load(); }

public Q_SLOTS:
    void start();
    // Stops at the next page; finished() follows with no error.
    void cancel();

Q_SIGNALS:
    // The writing has ended: error is empty when the file was written whole
    // or the user stopped it, else why it was not (in Polish, for the user).
    void finished(const QString &error);

private:
    void stopAndWait();

    const LaidOutReport &m_report;
    QString m_fileName;
    QThread *m_thread = nullptr;
    QString m_error;                 // written by the worker before it ends
    std::atomic<int> m_pagesDone{0};
    std::atomic<bool> m_cancelled{false};
};

} // namespace Ferolin::Reports
