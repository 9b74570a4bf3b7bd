#include "pupilimportwindow.h"

#include "datamodule.h"
#include "windows.h"

namespace Ferolin {

PupilImportWindow::PupilImportWindow(Windows &windows, const SheetImport::Sheet &sheet, const QString &fileName,
                                     QWidget *parent)
    : SheetImportWindow(*windows.ndb->ZConnection1, SheetImport::People::Pupils, sheet, fileName, parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("ImportUczniow"));
    setWindowTitle(QStringLiteral("Import uczniów"));
    // Rows that name no class wait for the user's choice: the class on show
    // on the page is no guess to make for them unseen.
}

void PupilImportWindow::importFile(Windows &windows, QWidget *parent)
{
    DataModule &ndb = *windows.ndb;
    // What is being typed on the page is kept before the lists are read again.
    ndb.quczniowie->checkBrowseMode();
    ndb.tklasy->checkBrowseMode();
    openSheetFile(parent, QStringLiteral("Importuj uczniów"), [&](const SheetImport::Sheet &sheet, const QString &name) {
        PupilImportWindow window(windows, sheet, name, parent);
        window.exec();
    });
}

void PupilImportWindow::imported(const SheetImport::Outcome &)
{
    // The class on show stays current; its list gains its new pupils.
    m_windows.ndb->tklasy->refresh();
    m_windows.ndb->quczniowie->refresh();
}

QString PupilImportWindow::failureHeadline() const
{
    return QStringLiteral("Nie udało się zaimportować uczniów.");
}

} // namespace Ferolin
