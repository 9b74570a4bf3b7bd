#include "filelistbox.h"

#include "opener.h"

#include <QCollator>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeDatabase>
#include <QMouseEvent>

#include <algorithm>
#include <stdexcept>

namespace Ferolin {

void throwFolderMissing(const QString &folder)
{
    throw std::runtime_error(
        QStringLiteral("Nie można otworzyć katalogu „%1”").arg(QDir::toNativeSeparators(folder)).toStdString());
}

void sortNames(QStringList &names)
{
    QCollator collator(QLocale(QLocale::Polish, QLocale::Poland));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names equal but for case keep one fixed order between them.
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

namespace {

// The desktop's icon for a file's type, by its MIME type's icon names, or the
// generic file icon when the icon theme has none.
QIcon typeIcon(const QFileIconProvider &icons, const QFileInfo &file)
{
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(file);
    const QIcon plain = icons.icon(QFileIconProvider::File);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), plain));
}

} // namespace

FileListBox::FileListBox(const QString &name, QWidget *parent)
    : QListWidget(parent)
    , m_icons(new QFileIconProvider)
{
    setObjectName(name);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { readFolder(); });
}

FileListBox::~FileListBox()
{
    delete m_icons;
}

QStringList FileListBox::documentsIn(const QString &folder)
{
    // Every ordinary file, with or without an extension; no hidden files, no
    // sub-folders, nothing that is not a plain file.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    sortNames(names);
    return names;
}

void FileListBox::setFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throwFolderMissing(folder);
    if (QDir(folder) == QDir(m_folder) && !m_folder.isEmpty())
        return;
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_folder = QDir(folder).absolutePath();
    m_watcher.addPath(m_folder);
    clear();
    readFolder();
}

void FileListBox::readFolder()
{
    // Re-read after a change on disk keeps the selected file selected.
    const QString selected = currentFileName().isEmpty() ? QString() : selectedItems().first()->text();
    const QStringList names = documentsIn(m_folder);
    QStringList shown;
    for (int row = 0; row < count(); ++row)
        shown << item(row)->text();
    if (names == shown)
        return;

    clear();
    const QDir dir(m_folder);
    for (const QString &name : names) {
        auto *line = new QListWidgetItem(typeIcon(*m_icons, QFileInfo(dir.filePath(name))), name, this);
        if (name == selected) {
            setCurrentItem(line);
            line->setSelected(true);
        }
    }
    // The folder may be watched afresh after it was replaced on disk.
    if (m_watcher.directories().isEmpty() && QFileInfo(m_folder).isDir())
        m_watcher.addPath(m_folder);
}

QString FileListBox::currentFileName() const
{
    const QList<QListWidgetItem *> selected = selectedItems();
    if (selected.isEmpty() || m_folder.isEmpty())
        return {};
    return QDir(m_folder).filePath(selected.first()->text());
}

void FileListBox::openDocument()
{
    const QString file = currentFileName();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    DocumentOpener::openFile(file);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        openDocument();
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openDocument();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace Ferolin
