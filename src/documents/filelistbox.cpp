#include "filelistbox.h"

#include "opener.h"

#include <QAbstractListModel>
#include <QDir>
#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

#include <stdexcept>

#include <sys/stat.h>

namespace Ferolin {

void throwFolderMissing(const QByteArray &folder)
{
    throw std::runtime_error(
        QStringLiteral("Nie można otworzyć katalogu „%1”").arg(QDir::toNativeSeparators(shownName(folder))).toStdString());
}

namespace {

// A burst of changes (a scanner saving pages, a folder copied in) is read
// once it pauses, and at least this often while it goes on.
constexpr int settlePause = 200;
constexpr int longestWait = 1000;

} // namespace

// The documents shown, kept as the disk names them. A new reading replaces
// them line by line: the lines gone are removed and the new ones inserted in
// their places, so that the view keeps its selection and its scrolled place.
class DocumentsModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_documents.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_documents.size())
            return {};
        const DocumentEntry &document = m_documents.at(index.row());
        if (role == Qt::DisplayRole)
            return document.name;
        if (role == Qt::DecorationRole)
            return icon(document);
        // Names that read alike, told apart by their bytes.
        if (role == Qt::ToolTipRole) {
            if (const QString escaped = escapedName(document.fileName); !escaped.isEmpty())
                return escaped;
        }
        return {};
    }

    const DocumentEntry &document(int row) const { return m_documents.at(row); }

    int rowOf(const QByteArray &fileName) const
    {
        if (fileName.isEmpty())
            return -1;
        for (qsizetype row = 0; row < m_documents.size(); ++row) {
            if (m_documents.at(row).fileName == fileName)
                return int(row);
        }
        return -1;
    }

    QList<QByteArray> fileNames() const
    {
        QList<QByteArray> names;
        names.reserve(m_documents.size());
        for (const DocumentEntry &document : m_documents)
            names.append(document.fileName);
        return names;
    }

    // Shows a new reading: stays tells, for each line shown now, whether it
    // is still there, fresh, for each document of the reading, whether it is
    // new (both worked out on the reader's thread).
    void show(QList<DocumentEntry> documents, const QList<bool> &stays, const QList<bool> &fresh)
    {
        if (stays.size() != m_documents.size() || fresh.size() != documents.size()) {
            showAnew(std::move(documents));
            return;
        }
        // The lines gone, in runs from the bottom up.
        for (qsizetype row = m_documents.size() - 1; row >= 0;) {
            if (stays.at(row)) {
                --row;
                continue;
            }
            const qsizetype last = row;
            while (row >= 0 && !stays.at(row))
                --row;
            beginRemoveRows({}, int(row + 1), int(last));
            m_documents.remove(row + 1, last - row);
            endRemoveRows();
        }

        // The lines kept are in the same order in both readings; the new
        // ones go between them, in runs.
        qsizetype row = 0;
        for (qsizetype next = 0; next < documents.size();) {
            if (!fresh.at(next)) {
                if (row >= m_documents.size() || m_documents.at(row).fileName != documents.at(next).fileName) {
                    showAnew(std::move(documents)); // not the order expected: no line can be trusted
                    return;
                }
                if (m_documents.at(row).iconName != documents.at(next).iconName) {
                    m_documents[row] = documents.at(next);
                    emit dataChanged(index(int(row)), index(int(row)));
                }
                ++row;
                ++next;
                continue;
            }
            const qsizetype first = next;
            while (next < documents.size() && fresh.at(next))
                ++next;
            beginInsertRows({}, int(row), int(row + next - first - 1));
            m_documents.insert(row, next - first, DocumentEntry());
            std::move(documents.begin() + first, documents.begin() + next, m_documents.begin() + row);
            row += next - first;
            endInsertRows();
        }
    }

    void clear()
    {
        beginResetModel();
        m_documents.clear();
        endResetModel();
    }

private:
    void showAnew(QList<DocumentEntry> documents)
    {
        beginResetModel();
        m_documents = std::move(documents);
        endResetModel();
    }

    // The desktop's icon for a file's type, by its MIME type's icon names, or
    // the generic file icon when the icon theme has none; made once a type.
    QIcon icon(const DocumentEntry &document) const
    {
        const QString key = document.iconName + QLatin1Char('\n') + document.genericIconName;
        auto found = m_icons.constFind(key);
        if (found == m_icons.cend()) {
            const QIcon plain = QFileIconProvider().icon(QFileIconProvider::File);
            found = m_icons.insert(key, QIcon::fromTheme(document.iconName,
                                                         QIcon::fromTheme(document.genericIconName, plain)));
        }
        return *found;
    }

    QList<DocumentEntry> m_documents;
    mutable QHash<QString, QIcon> m_icons;
};

FileListBox::FileListBox(const QString &name, QWidget *parent)
    : QListView(parent)
    , m_model(new DocumentsModel(this))
    , m_stop(std::make_shared<std::atomic_bool>(false))
{
    setObjectName(name);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_reader.setMaxThreadCount(1);
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, &FileListBox::startReading);
    connect(&m_watcher, &FolderWatcher::changed, this, &FileListBox::folderChanged);
}

FileListBox::~FileListBox()
{
    // The reading under way ends before the list it reports to.
    *m_stop = true;
    m_reader.waitForDone();
}

void FileListBox::setFolder(const QString &folder)
{
    setFolderPath(QFile::encodeName(folder));
}

void FileListBox::setFolderPath(const QByteArray &folder)
{
    if (!isFolder(folder))
        throwFolderMissing(folder);
    if (absoluteFolderPath(folder) == m_folder)
        return;
    m_folder = absoluteFolderPath(folder);
    watch();
    // What another folder's reading brings is dropped.
    ++m_generation;
    *m_stop = true;
    m_stop = std::make_shared<std::atomic_bool>(false);
    m_settleTimer.stop();
    m_model->clear();
    m_notice = QStringLiteral("Wczytywanie listy plików…");
    viewport()->update();
    startReading();
}

void FileListBox::watch()
{
    // A folder gone is watched for through its parent, to show it again
    // when it comes back.
    const QByteArray watched = isFolder(m_folder) ? m_folder : parentFolderPath(m_folder);
    if (m_watcher.folder() != watched)
        m_watcher.watch(watched);
}

void FileListBox::folderChanged()
{
    if (!m_settleTimer.isActive())
        m_changedSince.start();
    else if (m_changedSince.elapsed() >= longestWait)
        return; // it fires soon enough
    m_settleTimer.start(settlePause);
}

bool FileListBox::isReading() const
{
    return m_reading || m_settleTimer.isActive();
}

void FileListBox::startReading()
{
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    const quint64 generation = m_generation;
    const QByteArray folder = m_folder;
    const std::shared_ptr<std::atomic_bool> stop = m_stop;
    // Only this reading changes the lines until it is shown: what differs
    // from them is worked out here too, away from the window's thread.
    m_reader.start([this, generation, folder, stop, shown = m_model->fileNames()] {
        Reading reading{listDocuments(folder, *stop), {}, {}};
        const QList<DocumentEntry> &documents = reading.listing.documents;
        QSet<QByteArray> incoming;
        incoming.reserve(documents.size());
        for (const DocumentEntry &document : documents)
            incoming.insert(document.fileName);
        reading.stays.reserve(shown.size());
        for (const QByteArray &name : shown)
            reading.stays.append(incoming.contains(name));
        const QSet<QByteArray> before(shown.cbegin(), shown.cend());
        reading.fresh.reserve(documents.size());
        for (const DocumentEntry &document : documents)
            reading.fresh.append(!before.contains(document.fileName));
        auto shared = std::make_shared<Reading>(std::move(reading));
        QMetaObject::invokeMethod(this, [this, generation, shared] { showListing(generation, *shared); },
                                  Qt::QueuedConnection);
    });
}

void FileListBox::showListing(quint64 generation, Reading &reading)
{
    const FolderListing &listing = reading.listing;
    m_reading = false;
    if (generation != m_generation) {
        startReading(); // the folder shown now
        return;
    }
    if (listing.found) {
        m_notice.clear();
        // The line at the top stays at the top, whatever comes or goes above
        // it; gone itself, the chosen line is kept in view.
        const QModelIndex top = indexAt(QPoint(1, 1));
        const QByteArray anchor = top.isValid() ? m_model->document(top.row()).fileName : QByteArray();
        m_model->show(std::move(reading.listing.documents), reading.stays, reading.fresh);
        if (const int row = m_model->rowOf(anchor); row >= 0)
            scrollTo(m_model->index(row), QAbstractItemView::PositionAtTop);
        else if (currentIndex().isValid())
            scrollTo(currentIndex());
    } else {
        m_model->clear();
        m_notice = QStringLiteral("Katalog „%1” nie istnieje.").arg(QDir::toNativeSeparators(folder()));
    }
    viewport()->update();
    watch();
    if (m_readAgain)
        startReading();
    if (!listing.found)
        emit folderGone(folder());
    emit folderRead();
}

QStringList FileListBox::names() const
{
    QStringList names;
    names.reserve(m_model->rowCount());
    for (int row = 0; row < m_model->rowCount(); ++row)
        names << m_model->document(row).name;
    return names;
}

QString FileListBox::currentFileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty() || m_folder.isEmpty())
        return {};
    return QDir(folder()).filePath(m_model->document(selected.first().row()).name);
}

QByteArray FileListBox::currentFilePath() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty() || m_folder.isEmpty())
        return {};
    QByteArray path = m_folder;
    if (!path.endsWith('/'))
        path += '/';
    return path + m_model->document(selected.first().row()).fileName;
}

void FileListBox::openDocument()
{
    const QByteArray path = currentFilePath();
    struct stat status;
    if (path.isEmpty() || ::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    DocumentOpener::openFile(path);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        openDocument();
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openDocument();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileListBox::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (m_notice.isEmpty() || m_model->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     m_notice);
}

} // namespace Ferolin
