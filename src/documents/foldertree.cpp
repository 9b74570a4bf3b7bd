#include "foldertree.h"

#include "errorbox.h"
#include "filelistbox.h"
#include "folderlisting.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFile>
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
    connect(&m_watcher, &FolderWatcher::changed, this, [this] {
        if (!m_changeTimer.isActive())
            m_changeTimer.start();
    });
    connect(&m_changeTimer, &QTimer::timeout, this, &FolderTree::folderChanged);
}

void FolderTree::setFolder(const QString &folder)
{
    setFolderPath(QFile::encodeName(folder));
}

void FolderTree::setFolderPath(const QByteArray &wanted)
{
    if (!isFolder(wanted))
        throwFolderMissing(wanted);
    const QByteArray path = absoluteFolderPath(wanted);
    if (path == m_folder)
        return;
    // The list first: if it cannot follow, the tree keeps its folder too.
    if (m_fileList)
        m_fileList->setFolderPath(path);
    m_folder = path;
    m_watcher.watch(m_folder);
    m_subFolders = subFoldersIn(m_folder);
    rebuild();
    emit folderOpened(folder());
}

QString FolderTree::folder() const
{
    return shownName(m_folder);
}

void FolderTree::folderChanged()
{
    if (!isFolder(m_folder)) {
        // Gone while shown: the nearest folder above it that is still there.
        const QString gone = folder();
        QByteArray up = parentFolderPath(m_folder);
        while (up != "/" && !isFolder(up))
            up = parentFolderPath(up);
        if (guard(QStringLiteral("Nie udało się otworzyć katalogu."), [&] { setFolderPath(up); }))
            emit folderLeft(gone, folder());
        return;
    }
    if (m_watcher.folder() != m_folder)
        m_watcher.watch(m_folder); // a folder of the same name made anew
    QList<QByteArray> subFolders = subFoldersIn(m_folder);
    if (subFolders == m_subFolders)
        return;
    m_subFolders = std::move(subFolders);
    rebuild();
}

void FolderTree::rebuild()
{
    m_pressedLine = nullptr;
    clear();
    const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);

    // The path from the root down to the current folder.
    addLine(icon, "/", QDir::toNativeSeparators(QStringLiteral("/")), 0);
    int depth = 1;
    for (qsizetype end = m_folder.indexOf('/', 1); m_folder != "/"; end = m_folder.indexOf('/', end + 1)) {
        const QByteArray path = end < 0 ? m_folder : m_folder.left(end);
        addLine(icon, path, shownName(lastName(path)), depth++);
        if (end < 0)
            break;
    }

    // Its sub-folders, one level deeper.
    const QByteArray below = m_folder == "/" ? m_folder : m_folder + '/';
    for (const QByteArray &name : std::as_const(m_subFolders))
        addLine(icon, below + name, shownName(name), depth);
    selectCurrentLine();
}

void FolderTree::addLine(const QIcon &icon, const QByteArray &path, const QString &name, int depth)
{
    auto *line = new QListWidgetItem(icon, name, this);
    line->setData(PathRole, path);
    line->setData(DepthRole, depth);
    // Two names that read alike, told apart.
    if (const QString escaped = escapedName(lastName(path)); !escaped.isEmpty())
        line->setToolTip(escaped);
}

void FolderTree::selectCurrentLine()
{
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(PathRole).toByteArray() == m_folder) {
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
    const QByteArray folder = line->data(PathRole).toByteArray();
    if (!guard(QStringLiteral("Nie udało się otworzyć folderu."), [&] { setFolderPath(folder); }))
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
