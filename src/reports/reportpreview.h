#pragma once

#include "reportlayout.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPrinter;
class QProgressDialog;
class QPushButton;
class QSpinBox;

namespace Ferolin::Reports {

class PageView;
class PdfExport;

// The preview of a printed list: modal, at 100 % on the first page, with
// zoom, page navigation, printing (the system's default printer preselected)
// and saving as PDF.
class ReportPreview : public QDialog
{
    Q_OBJECT

public:
    // documentName names the printout in the print queue and proposes the
    // PDF file's name; the report's own name when empty.
    explicit ReportPreview(std::unique_ptr<LaidOutReport> report, const QString &documentName = {},
                           QWidget *parent = nullptr);
    ~ReportPreview() override;

    const LaidOutReport &report() const { return *m_report; }
    PageView *pageView() const { return m_view; }

    // The file name proposed for the PDF, in the given folder.
    QString proposedFileName(const QString &folder) const;

    // Prints the pages first to last (from 0) on a printer already set up;
    // returns an error text for the user, empty when all went well.
    QString printPages(QPrinter &printer, int first, int last);

    // Writes the report to the given PDF file on a worker thread, with a
    // progress bar and "Anuluj"; the window answers meanwhile. A failure is
    // shown when the writing ends. One export at a time: false while one runs.
    bool exportPdf(const QString &fileName);
    bool isExporting() const { return m_export != nullptr; }

public Q_SLOTS:
    void print();
    void saveAsPdf();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();

Q_SIGNALS:
    // An export has ended: written whole, stopped by the user or failed
    // (error, already shown, is then not empty).
    void pdfExportFinished(const QString &fileName, const QString &error);

private:
    void endExport(const QString &error);

    void setZoom(qreal zoom);
    void showCurrentPage(int page);

    std::unique_ptr<LaidOutReport> m_report;
    QString m_documentName;
    PageView *m_view = nullptr;
    QSpinBox *m_pageSpin = nullptr;
    QLabel *m_zoomLabel = nullptr;
    PdfExport *m_export = nullptr;           // while one runs; reads m_report
    QProgressDialog *m_exportProgress = nullptr;
};

// Shows a laid-out report in the preview, modally.
void showReport(std::unique_ptr<LaidOutReport> report, const QString &documentName, QWidget *parent);

} // namespace Ferolin::Reports
