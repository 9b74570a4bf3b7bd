#pragma once

#include "folderlisting.h"
#include "folderwatcher.h"

#include <QElapsedTimer>
#include <QListView>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

namespace Ferolin {

class DocumentsModel;

// The documents of one folder: its ordinary files, hidden ones and
// sub-folders left out, sorted by name without regard to case, each with the
// desktop's icon for its type. It follows the disk: a file saved into the
// folder or removed from it shows soon after. The folder is read on a worker
// thread, so that a folder of any size never stops the window; changes on
// disk that come in a burst are read once, and only the lines that changed
// move, the selection and the scrolled place kept. A double click, or Enter,
// hands the current file to the desktop's application for it. A name that is
// no text shows with replacement characters, its bytes in the tool tip.
class FileListBox : public QListView
{
    Q_OBJECT

public:
    FileListBox(const QString &name, QWidget *parent);
    ~FileListBox() override;

    // Shows the folder's documents, read in the background; the folder
    // already shown is not read again. Throws when the folder is not there,
    // keeping what was shown.
    void setFolder(const QString &folder);
    void setFolderPath(const QByteArray &folder);
    // The folder shown as the user reads it, and as the disk names it.
    QString folder() const { return shownName(m_folder); }
    QByteArray folderPath() const { return m_folder; }

    // The names shown, top to bottom.
    QStringList names() const;
    // A reading of the folder is under way or waiting for changes to settle.
    bool isReading() const;

    // The full name of the selected file: the folder, a separator and the
    // line's name; empty when no line is selected. A name that is no valid
    // text shows replacement characters here: currentFilePath is exact.
    QString currentFileName() const;
    QByteArray currentFilePath() const;

    // Opens the current file with the desktop's application. With no current
    // file, or one gone from the disk meanwhile, nothing happens and nothing
    // is shown.
    void openDocument();

Q_SIGNALS:
    // A reading of the folder has been shown.
    void folderRead();
    // The folder shown is gone from the disk.
    void folderGone(const QString &folder);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void folderChanged();
    void startReading();
    // A reading of the folder with how it differs from the lines shown.
    struct Reading
    {
        FolderListing listing;
        QList<bool> stays; // for each line shown: still there
        QList<bool> fresh; // for each document read: not shown yet
    };
    void showListing(quint64 generation, Reading &reading);
    void watch();

    DocumentsModel *m_model;
    QByteArray m_folder;
    QString m_notice; // shown in place of an empty list
    FolderWatcher m_watcher;
    QTimer m_settleTimer; // waits for a burst of changes to end
    QElapsedTimer m_changedSince;
    QThreadPool m_reader;
    std::shared_ptr<std::atomic_bool> m_stop;
    quint64 m_generation = 0; // of the folder shown: a reading of another is dropped
    bool m_reading = false;
    bool m_readAgain = false;
};

// Throws the error of a folder that cannot be shown.
[[noreturn]] void throwFolderMissing(const QByteArray &folder);

} // namespace Ferolin
