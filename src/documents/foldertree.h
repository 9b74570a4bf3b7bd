#pragma once

#include "folderwatcher.h"

#include <QByteArray>
#include <QListWidget>
#include <QString>
#include <QList>
#include <QTimer>

namespace Ferolin {

class FileListBox;

// A folder tree as a list: the path from the root down to the current folder,
// one folder a line, indented by depth, then the current folder's
// sub-folders. A click on a line (or Enter on the selected one) opens that
// folder; the linked file list follows. A folder gone from the disk
// meanwhile is reported and the tree keeps its folder; the current folder
// gone while shown gives way to the nearest folder above it that is there.
class FolderTree : public QListWidget
{
    Q_OBJECT

public:
    // Each line holds its folder's path (the bytes the disk names it by) and
    // depth. A name that is no text shows with replacement characters, its
    // bytes written out in the line's tool tip.
    enum Role { PathRole = Qt::UserRole, DepthRole };

    FolderTree(const QString &name, QWidget *parent);

    // The file list that shows the current folder's documents.
    void setFileList(FileListBox *fileList) { m_fileList = fileList; }

    // Makes a folder current and rebuilds the lines; the folder already
    // current is not read again. Throws when the folder is not there,
    // keeping the previous one.
    void setFolder(const QString &folder);
    void setFolderPath(const QByteArray &folder);
    // The current folder as shown, and as the disk names it.
    QString folder() const;
    QByteArray folderPath() const { return m_folder; }

    // Opens the folder of a line, reporting a failure in the error box.
    void openLine(QListWidgetItem *line);

Q_SIGNALS:
    // Another folder is current.
    void folderOpened(const QString &folder);
    // The current folder went from the disk; shown is the one current now.
    void folderLeft(const QString &gone, const QString &shown);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QByteArray m_folder;
    FileListBox *m_fileList = nullptr;
    FolderWatcher m_watcher;
    QTimer m_changeTimer; // sub-folders are read once a burst of changes pauses
    QList<QByteArray> m_subFolders; // their names, as the lines show them
    QListWidgetItem *m_pressedLine = nullptr;

    void folderChanged();
    void rebuild();
    void selectCurrentLine();
    void addLine(const QIcon &icon, const QByteArray &path, const QString &name, int depth);
};

} // namespace Ferolin
