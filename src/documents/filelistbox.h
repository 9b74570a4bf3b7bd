#pragma once

#include <QFileSystemWatcher>
#include <QListWidget>
#include <QString>
#include <QStringList>

class QFileIconProvider;

namespace Ferolin {

// The documents of one folder: its ordinary files, hidden ones and
// sub-folders left out, sorted by name without regard to case, each with the
// desktop's icon for its type. It follows the disk: a file saved into the
// folder or removed from it shows at once. A double click, or Enter, hands
// the current file to the desktop's application for it.
class FileListBox : public QListWidget
{
    Q_OBJECT

public:
    FileListBox(const QString &name, QWidget *parent);
    ~FileListBox() override;

    // Shows the folder's documents; the folder already shown is not read
    // again. Throws when the folder is not there, keeping what was shown.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }

    // The full name of the selected file: the folder, a separator and the
    // line's name; empty when no line is selected.
    QString currentFileName() const;

    // Opens the current file with the desktop's application. With no current
    // file, or one gone from the disk meanwhile, nothing happens and nothing
    // is shown.
    void openDocument();

    // The ordinary, non-hidden files of a folder in the order the list shows
    // them.
    static QStringList documentsIn(const QString &folder);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_folder;
    QFileSystemWatcher m_watcher;
    QFileIconProvider *m_icons;

    void readFolder();
};

// Throws the error of a folder that cannot be shown.
[[noreturn]] void throwFolderMissing(const QString &folder);

// Sorts names as the document views show them: by name without regard to
// case, Polish letters in their alphabetical places.
void sortNames(QStringList &names);

} // namespace Ferolin
