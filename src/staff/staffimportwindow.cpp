/*
 * Specialises the sheet import window for staff. importFile first posts any employee edit in
 * progress on qpracow, then lets openSheetFile ask for a file, read it and hand the sheet to a
 * window built on the main connection. Once rows are written, imported reads qpracow again so the
 * staff page lists them.
 */
#include "staffimportwindow.h"

#include "datamodule.h"
#include "windows.h"

namespace Ferolin {

StaffImportWindow::StaffImportWindow(Windows &windows, const SheetImport::Sheet &sheet, const QString &fileName,
                                     QWidget *parent)
    : SheetImportWindow(*windows.ndb->ZConnection1, SheetImport::People::Staff, sheet, fileName, parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("ImportPracownikow"));
    setWindowTitle(QStringLiteral("Import pracowników"));
}

void StaffImportWindow::importFile(Windows &windows, QWidget *parent)
{
    // An employee being typed is kept before the list is read again.
    windows.ndb->qpracow->checkBrowseMode();
    openSheetFile(parent, QStringLiteral("Importuj pracowników"),
                  [&](const SheetImport::Sheet &sheet, const QString &name) {
                      StaffImportWindow window(windows, sheet, name, parent);
                      window.exec();
                  });
}

void StaffImportWindow::imported(const SheetImport::Outcome &)
{
    m_windows.ndb->qpracow->refresh();
}

QString StaffImportWindow::failureHeadline() const
{
    return QStringLiteral("Nie udało się zaimportować pracowników.");
}

} // namespace Ferolin
