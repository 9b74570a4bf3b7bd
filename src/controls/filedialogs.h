#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace Ferolin {

// The program's file dialogs: Qt's own rather than the desktop's, which would
// speak the desktop's language and not the program's; the sizes and the dates
// of the files written as everywhere else in the program (12,5 kB,
// 02.12.2026 14:30), and the dialog large enough for the names, sizes and
// dates to show whole. Each returns the chosen path, or an empty text when
// the user cancels.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
QString askExistingFolder(QWidget *parent, const QString &caption, const QString &folder);

// The path to propose for a new file in folder: name (or fallback when it
// is blank), the characters no file name may hold replaced, then today's
// date and the suffix ("uczniowie 2026-12-02.csv").
QString proposedFilePath(const QString &folder, const QString &name, const QString &fallback, const QString &suffix);

// What both do to their dialog before showing it.
void prepareFileDialog(QFileDialog &dialog);

} // namespace Ferolin
