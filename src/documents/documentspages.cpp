/*
 * Builds the two document pages. DocumentsPage stacks a FolderTree of fixed height, a hint line
 * that starts hidden and a FileListBox, and hands that list to the tree through setFileList. The
 * hint is filled and shown when the tree reports folderLeft, and hidden again on folderOpened.
 * MyDocumentsPage puts a heading bar of fixed height over its own FileListBox, and its setFolder
 * goes straight to the list with no tree.
 */
#include "documentspages.h"

#include "filelistbox.h"
#include "foldertree.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

DocumentsPage::DocumentsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvSmoothTabPage1"));
    m_folderTree = new FolderTree(QStringLiteral("DirectoryListBoxEx1"), this);
    m_folderTree->setFixedHeight(274);
    m_fileList = new FileListBox(QStringLiteral("FileListBoxEx1"), this);
    // The tree is given the list it works with.
    m_folderTree->setFileList(m_fileList);
    m_folderHint = new QLabel(this);
    m_folderHint->setObjectName(QStringLiteral("folderHint"));
    m_folderHint->setWordWrap(true);
    m_folderHint->setContentsMargins(8, 4, 8, 4);
    // Hidden until the tree first reports a folder left.
    m_folderHint->hide();
    connect(m_folderTree, &FolderTree::folderOpened, m_folderHint, &QLabel::hide);
    // Both paths are shown with native separators. The hint stays until the next folderOpened,
    // even if further folders are opened without that signal.
    connect(m_folderTree, &FolderTree::folderLeft, this, [this](const QString &gone, const QString &shown) {
        m_folderHint->setText(QStringLiteral("Katalog „%1” został usunięty lub przeniesiony. "
                                             "Pokazano najbliższy istniejący katalog: „%2”.")
                                  .arg(QDir::toNativeSeparators(gone), QDir::toNativeSeparators(shown)));
        m_folderHint->show();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_folderTree);
    layout->addWidget(m_folderHint);
    // Stretch 1 gives the list every pixel the fixed tree and the hint leave.
    layout->addWidget(m_fileList, 1);
}

void DocumentsPage::setFolder(const QString &folder)
{
    // Goes through the tree, not the list, so both follow the same folder.
    m_folderTree->setFolder(folder);
}

MyDocumentsPage::MyDocumentsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvSmoothTabPage2"));
    auto *heading = new QWidget(this);
    heading->setProperty("role", QStringLiteral("headingBar"));
    // The bar keeps a fixed height of 41, and the list below takes the rest.
    heading->setFixedHeight(41);
    m_heading = new QLabel(heading);
    m_heading->setObjectName(QStringLiteral("Label16"));
    auto *headingLayout = new QHBoxLayout(heading);
    headingLayout->addWidget(m_heading);

    m_fileList = new FileListBox(QStringLiteral("FileListBoxEx2"), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addWidget(m_fileList, 1);
}

void MyDocumentsPage::setFolder(const QString &folder)
{
    // Any failure of the list's setFolder reaches the caller.
    m_fileList->setFolder(folder);
}

void MyDocumentsPage::setHeading(const QString &text)
{
    m_heading->setText(text);
}

} // namespace Ferolin
