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
QString askExistingFolder(QWidget *parent, const QString &caption, const QString &folder);

// What both do to their dialog before showing it.
void prepareFileDialog(QFileDialog &dialog);

} // namespace Ferolin
