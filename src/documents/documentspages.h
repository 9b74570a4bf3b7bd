#pragma once

#include <QWidget>

class QLabel;

namespace Ferolin {

class FileListBox;
class FolderTree;

// "Dokumenty    " (`AdvSmoothTabPage1`): the folder tree over the list of the
// documents of its current folder. A folder that goes from the disk while
// shown is named in a line between them, until another folder is opened.
class DocumentsPage : public QWidget
{
    Q_OBJECT

public:
    explicit DocumentsPage(QWidget *parent);

    // Opens the tree, and with it the list, at a folder. Throws when it is
    // not there.
    void setFolder(const QString &folder);

    FolderTree *folderTree() const { return m_folderTree; }
    FileListBox *fileList() const { return m_fileList; }
    QLabel *folderHint() const { return m_folderHint; }

private:
    FolderTree *m_folderTree; // `DirectoryListBoxEx1`
    QLabel *m_folderHint;
    FileListBox *m_fileList; // `FileListBoxEx1`
};

// "Moje dokumenty     " (`AdvSmoothTabPage2`): a heading naming the folder
// over the list of its documents.
class MyDocumentsPage : public QWidget
{
    Q_OBJECT

public:
    explicit MyDocumentsPage(QWidget *parent);

    // Points the list at its folder. Throws when it is not there.
    void setFolder(const QString &folder);
    void setHeading(const QString &text);

    FileListBox *fileList() const { return m_fileList; }

private:
    QLabel *m_heading; // `Label16`
    FileListBox *m_fileList; // `FileListBoxEx2`
};

} // namespace Ferolin
