/*
 * Builds the program's file dialogs on Qt's widget-based QFileDialog. prepareFileDialog switches
 * off the native dialog, puts FileColumns between the file system model and the views to rewrite
 * the size and date texts, and sizes the dialog and its columns. chosenPath runs the dialog; each
 * ask function only sets the mode first.
 */
#include "filedialogs.h"

#include "dateformat.h"
#include "diskspace.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QRegularExpression>
#include <QTreeView>

namespace Ferolin {

namespace {

// QFileSystemModel's columns.
enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn };

// Writes the size and date columns itself: the file system model writes them
// in the system's language and short date form, not the program's.
class FileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Only the display text from a QFileSystemModel source is rewritten; other roles and other
        // models pass through unchanged.
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case SizeColumn:
            if (files->isDir(source))
                return QString();
            return DiskSpace::sizeText(files->size(source));
        case DateColumn:
            return dateTimeText(files->lastModified(source));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// Shows the prepared dialog; the chosen path, or an empty text.
QString chosenPath(QFileDialog &dialog)
{
    prepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void prepareFileDialog(QFileDialog &dialog)
{
    // The proxy model and the named tree view below exist only in Qt's own dialog, so the native
    // one must be off before they are set.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new FileColumns(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    // Grows the dialog to at least 860 by 520 pixels but never shrinks a larger one.
    dialog.resize(std::max(dialog.width(), 860), std::max(dialog.height(), 520));
    // The name takes what the size, type and date columns leave.
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        // If the last section still stretched, the date column would take the spare width instead
        // of the name.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
        header->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(TypeColumn, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(DateColumn, QHeaderView::ResizeToContents);
    }
}

QString proposedFilePath(const QString &folder, const QString &name, const QString &fallback, const QString &suffix)
{
    // Backslash, slash, colon, asterisk, question mark, quote, angle brackets and pipe each become
    // '-'. simplified then folds runs of blanks into one, so "Klasa 3/b:  lista" becomes "Klasa
    // 3-b- lista".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
    QString base = name.trimmed();
    base.replace(unsafe, QStringLiteral("-"));
    base = base.simplified();
    // The fallback is used as given, without the replacement.
    if (base.isEmpty())
        base = fallback;
    // For example, name "Klasa 3/b", fallback "lista" and suffix ".csv" give "Klasa 3-b ", then
    // today's ISO date, then ".csv", inside folder.
    return QDir(folder).filePath(base + QLatin1Char(' ') + QDate::currentDate().toString(Qt::ISODate) + suffix);
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    // The proposed path is passed as the dialog's directory, so Qt opens its folder with the file
    // name already filled in.
    QFileDialog dialog(parent, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return chosenPath(dialog);
}

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenPath(dialog);
}

QString askExistingFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    QFileDialog dialog(parent, caption, folder);
    dialog.setFileMode(QFileDialog::Directory);
    // ShowDirsOnly also hides files from the listing.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return chosenPath(dialog);
}

} // namespace Ferolin
