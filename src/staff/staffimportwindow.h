#pragma once

#include "sheetimportwindow.h"

namespace Ferolin {

class Windows;

// "Importuj pracowników": staff read in from a CSV file, the page's list
// read again once they are written.
class StaffImportWindow : public SheetImportWindow
{
    Q_OBJECT

public:
    StaffImportWindow(Windows &windows, const SheetImport::Sheet &sheet, const QString &fileName, QWidget *parent);

    // Asks for a file, reads it and shows the window on it; a file that
    // cannot be read is reported in Polish and nothing opens.
    static void importFile(Windows &windows, QWidget *parent);

protected:
    void imported(const SheetImport::Outcome &outcome) override;
    QString failureHeadline() const override;

private:
    Windows &m_windows;
};

} // namespace Ferolin
