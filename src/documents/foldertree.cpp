#include "foldertree.h"

#include "errorbox.h"
#include "filelistbox.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace Ferolin {

namespace {

constexpr int indentPerDepth = 16;

// Indents each line by its folder's depth.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indentPerDepth * index.data(FolderTree::DepthRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indentPerDepth * index.data(FolderTree::DepthRole).toInt();
        return size;
    }
};

} // namespace

FolderTree::FolderTree(const QString &name, QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentDelegate(this));
    // Sub-folders made or removed meanwhile show soon after; a folder of
    // many documents changing all the time is not read at every change.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(200);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!m_changeTimer.isActive())
            m_changeTimer.start();
    });
    connect(&m_changeTimer, &QTimer::timeout, this, &FolderTree::folderChanged);
}

void FolderTree::setFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throwFolderMissing(folder);
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (path == m_folder)
        return;
    // The list first: if it cannot follow, the tree keeps its folder too.
    if (m_fileList)
        m_fileList->setFolder(path);
    m_folder = path;
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_watcher.addPath(m_folder);
    m_subFolders = subFoldersIn(m_folder);
    rebuild();
    emit folderOpened(m_folder);
}

void FolderTree::folderChanged()
{
    if (!QFileInfo(m_folder).isDir()) {
        // Gone while shown: the nearest folder above it that is still there.
        const QString gone = m_folder;
        QDir up(gone);
        while (!up.isRoot() && !up.exists())
            up.setPath(QDir::cleanPath(up.absoluteFilePath(QStringLiteral(".."))));
        if (guard(QStringLiteral("Nie udało się otworzyć katalogu."), [&] { setFolder(up.absolutePath()); }))
            emit folderLeft(gone, m_folder);
        return;
    }
    QStringList subFolders = subFoldersIn(m_folder);
    if (subFolders == m_subFolders)
        return;
    m_subFolders = std::move(subFolders);
    rebuild();
}

void FolderTree::rebuild()
{
    m_pressedLine = nullptr;
    clear();
    const QFileIconProvider icons;

    // The path from the root down to the current folder.
    QStringList path;
    QDir dir(m_folder);
    while (!dir.isRoot()) {
        path.prepend(dir.absolutePath());
        if (!dir.cdUp())
            break;
    }
    path.prepend(dir.absolutePath());

    int depth = 0;
    for (const QString &folder : path) {
        const QString name = depth == 0 ? QDir::toNativeSeparators(folder) : QFileInfo(folder).fileName();
        auto *line = new QListWidgetItem(icons.icon(QFileIconProvider::Folder), name, this);
        line->setData(PathRole, folder);
        line->setData(DepthRole, depth++);
    }

    // Its sub-folders, one level deeper.
    const QDir current(m_folder);
    for (const QString &name : std::as_const(m_subFolders)) {
        auto *line = new QListWidgetItem(icons.icon(QFileIconProvider::Folder), name, this);
        line->setData(PathRole, current.filePath(name));
        line->setData(DepthRole, depth);
    }
    selectCurrentLine();
}

void FolderTree::selectCurrentLine()
{
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(PathRole).toString() == m_folder) {
            setCurrentItem(item(row));
            item(row)->setSelected(true);
            scrollToItem(item(row));
            return;
        }
    }
}

void FolderTree::openLine(QListWidgetItem *line)
{
    if (!line)
        return;
    const QString folder = line->data(PathRole).toString();
    if (!guard(QStringLiteral("Nie udało się otworzyć folderu."), [&] { setFolder(folder); }))
        selectCurrentLine();
}

void FolderTree::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    m_pressedLine = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
}

void FolderTree::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    // Opened once the click is over, so that the lines are rebuilt outside
    // the view's own handling of it.
    QListWidgetItem *pressed = m_pressedLine;
    m_pressedLine = nullptr;
    if (pressed && event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) == pressed)
        openLine(pressed);
}

void FolderTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Its first click has opened the folder; the lines have moved since, so
    // the second one must not open whatever line is now under the pointer.
    m_pressedLine = nullptr;
    event->accept();
}

void FolderTree::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QList<QListWidgetItem *> selected = selectedItems();
        openLine(selected.isEmpty() ? nullptr : selected.first());
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace Ferolin
