// The document folders: what the file lists show and in which order, the
// folder tree's lines as the user opens folders up and down, a folder gone
// from the disk, the lists following the disk, and the URL a double click
// hands to the desktop.

#include "documentspages.h"
#include "filelistbox.h"
#include "foldertree.h"
#include "opener.h"
#include "startedprogram.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QSet>
#include <QSignalSpy>
#include <QUrl>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Ferolin;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

// The lines of a list or of the tree, top to bottom.
QStringList lines(const QAbstractItemView *view)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, 0).data().toString();
    return texts;
}

// A file list that has read its folder.
FileListBox *read(FileListBox *list)
{
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!list->isReading(), 60000); }();
    return list;
}

// The lines below the root, each with its depth: "dokumenty:3".
QStringList treeLines(const FolderTree *tree, const QString &below)
{
    QStringList texts;
    const int skip = QDir::cleanPath(below).count(QLatin1Char('/')) + 1; // the root and the folders above `below`
    for (int row = skip; row < tree->count(); ++row)
        texts << QStringLiteral("%1:%2").arg(tree->item(row)->text()).arg(tree->item(row)->data(FolderTree::DepthRole).toInt() - skip);
    return texts;
}

QModelIndex lineNamed(const QAbstractItemView *view, const QString &text)
{
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1,
                                                       Qt::MatchExactly);
    return found.value(0);
}

QPoint centreOf(QAbstractItemView *view, const QModelIndex &line)
{
    view->scrollTo(line);
    return view->visualRect(line).center();
}

void clickLine(QAbstractItemView *view, const QString &text)
{
    const QModelIndex line = lineNamed(view, text);
    QVERIFY2(line.isValid(), qPrintable(text));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(view, line));
}

void doubleClickRow(QAbstractItemView *view, int row)
{
    const QPoint at = centreOf(view, view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void doubleClickLine(QAbstractItemView *view, const QString &text)
{
    const QModelIndex line = lineNamed(view, text);
    QVERIFY2(line.isValid(), qPrintable(text));
    doubleClickRow(view, line.row());
}

// Catches what would be handed to the desktop.
struct OpenedUrls
{
    QList<QUrl> urls;
    OpenedUrls()
    {
        DocumentOpener::setOpen([this](const QUrl &url) { urls << url; });
    }
    ~OpenedUrls() { DocumentOpener::setOpen({}); }
};

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

private slots:
    void listShowsOrdinaryFilesByName();
    void treeFollowsOpenedFolders();
    void folderGoneMeanwhile();
    void listsFollowTheDisk();
    void startupPointsViewsWithoutMovingCurrentDirectory();
    void doubleClickOpensCurrentFile_data();
    void doubleClickOpensCurrentFile();
    void doubleClickOpensNothingWithoutAFile();
    void nameThatIsNoTextOpensItsOwnFile();
    void folderNamedWithBytesThatAreNoText();
    void bigFolderReadInTheBackground();
    void burstOfChangesMovesOnlyTheChangedLines();
    void folderGoneWhileShown();
};

void TestDocuments::listShowsOrdinaryFilesByName()
{
    QTemporaryDir dir;
    for (const char *name : {"Zeszyt.odt", "ala.txt", "Łódź plan.pdf", "lista", "Ćwiczenia.odt", "BUDŻET.xlsx",
                             "ćma.txt", ".ukryty.txt"})
        touch(dir.filePath(QString::fromUtf8(name)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("archiwum.2024")));

    FileListBox list(QStringLiteral("FileListBoxEx1"), nullptr);
    list.setFolder(dir.path());
    // Case ignored, Polish letters in their places, a name without an
    // extension listed; no hidden file, no sub-folder.
    QCOMPARE(lines(read(&list)), QStringList({"ala.txt", "BUDŻET.xlsx", "ćma.txt", "Ćwiczenia.odt", "lista",
                                        "Łódź plan.pdf", "Zeszyt.odt"}));
    for (int row = 0; row < list.model()->rowCount(); ++row)
        QVERIFY(!list.model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // The current file is the selected line's, with its folder.
    QCOMPARE(list.currentFileName(), QString());
    clickLine(&list, QStringLiteral("Łódź plan.pdf"));
    QCOMPARE(list.currentFileName(), dir.filePath(QStringLiteral("Łódź plan.pdf")));
}

void TestDocuments::treeFollowsOpenedFolders()
{
    QTemporaryDir dir;
    const QString documents = dir.filePath(QStringLiteral("dokumenty"));
    for (const char *folder : {"dokumenty/zarządzenia/2025", "dokumenty/Arkusze", "dokumenty/.ukryty"})
        QVERIFY(QDir(dir.path()).mkpath(QString::fromUtf8(folder)));
    touch(documents + QStringLiteral("/plan.pdf"));
    touch(documents + QStringLiteral("/zarządzenia/nr 1.odt"));

    DocumentsPage page(nullptr);
    page.resize(600, 700);
    page.show();
    page.setFolder(documents);
    FolderTree *tree = page.folderTree();
    FileListBox *list = page.fileList();
    QCOMPARE(tree->objectName(), QStringLiteral("DirectoryListBoxEx1"));
    QCOMPARE(tree->height(), 274);

    const QString root = dir.path();
    QCOMPARE(tree->item(0)->text(), QDir::toNativeSeparators(QDir::rootPath()));
    QCOMPARE(treeLines(tree, root), QStringList({"dokumenty:0", "Arkusze:1", "zarządzenia:1"}));
    QCOMPARE(tree->selectedItems().value(0)->text(), QStringLiteral("dokumenty"));
    QCOMPARE(lines(read(list)), QStringList({"plan.pdf"}));

    // Down into a sub-folder: the path grows, the list follows.
    clickLine(tree, QStringLiteral("zarządzenia"));
    QCOMPARE(treeLines(tree, root), QStringList({"dokumenty:0", "zarządzenia:1", "2025:2"}));
    QCOMPARE(tree->selectedItems().value(0)->text(), QStringLiteral("zarządzenia"));
    QCOMPARE(list->folder(), documents + QStringLiteral("/zarządzenia"));
    QCOMPARE(lines(read(list)), QStringList({"nr 1.odt"}));

    // Up to the parent by its line, and by Enter on a selected line.
    clickLine(tree, QStringLiteral("dokumenty"));
    QCOMPARE(treeLines(tree, root), QStringList({"dokumenty:0", "Arkusze:1", "zarządzenia:1"}));
    QCOMPARE(lines(read(list)), QStringList({"plan.pdf"}));
    tree->setCurrentIndex(lineNamed(tree, QStringLiteral("Arkusze")));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(tree->folder(), documents + QStringLiteral("/Arkusze"));
    QCOMPARE(lines(read(list)), QStringList());

    // A double click opens the line under it once, not the line that takes
    // its place after the first click.
    clickLine(tree, QStringLiteral("dokumenty"));
    doubleClickLine(tree, QStringLiteral("Arkusze"));
    QCOMPARE(tree->folder(), documents + QStringLiteral("/Arkusze"));
}

void TestDocuments::folderGoneMeanwhile()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dokumenty/stare")));
    touch(dir.filePath(QStringLiteral("dokumenty/plan.pdf")));
    DocumentsPage page(nullptr);
    page.setFolder(dir.filePath(QStringLiteral("dokumenty")));
    page.show();

    ModalAnswers answers;
    answers.then(ModalAnswers::pressOkInMessageBox());
    QListWidgetItem *gone = page.folderTree()->item(lineNamed(page.folderTree(), QStringLiteral("stare")).row());
    QVERIFY(QDir(dir.filePath(QStringLiteral("dokumenty/stare"))).removeRecursively());
    page.folderTree()->openLine(gone);

    QCOMPARE(answers.messageBoxes().size(), 1);
    QCOMPARE(answers.messageBoxes()[0].icon, QMessageBox::Critical);
    QVERIFY2(answers.messageBoxes()[0].text.contains(QStringLiteral("stare”")), qPrintable(answers.messageBoxes()[0].text));
    QCOMPARE(page.folderTree()->folder(), dir.filePath(QStringLiteral("dokumenty")));
    QCOMPARE(page.folderTree()->selectedItems().value(0)->text(), QStringLiteral("dokumenty"));
    QCOMPARE(lines(read(page.fileList())), QStringList({"plan.pdf"}));

    // Pointing a view at a missing folder is an error and keeps what it shows.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, page.fileList()->setFolder(dir.filePath(QStringLiteral("brak"))));
    QCOMPARE(lines(read(page.fileList())), QStringList({"plan.pdf"}));
}

void TestDocuments::listsFollowTheDisk()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("b.pdf")));
    touch(dir.filePath(QStringLiteral("d.pdf")));
    FileListBox list(QStringLiteral("FileListBoxEx2"), nullptr);
    list.setFolder(dir.path());
    clickLine(read(&list), QStringLiteral("d.pdf"));

    // A scanned page saved into the folder shows in its place; the selection
    // stays on its file.
    touch(dir.filePath(QStringLiteral("Skan 001.pdf")));
    touch(dir.filePath(QStringLiteral("a.pdf")));
    QTRY_COMPARE(lines(&list), QStringList({"a.pdf", "b.pdf", "d.pdf", "Skan 001.pdf"}));
    QCOMPARE(list.currentFileName(), dir.filePath(QStringLiteral("d.pdf")));

    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("b.pdf"))));
    QTRY_COMPARE(lines(&list), QStringList({"a.pdf", "d.pdf", "Skan 001.pdf"}));
}

void TestDocuments::startupPointsViewsWithoutMovingCurrentDirectory()
{
    StartedProgram program;
    touch(program.installation.filePath(QStringLiteral("dokumenty/statut.pdf")));
    QVERIFY(QDir(program.installation.folder()).mkdir(QStringLiteral("dokumenty/Arkusze")));
    touch(program.installation.filePath(QStringLiteral("moje dokumenty/list.txt")));
    const QString before = QDir::currentPath();
    program.startSchool();

    QCOMPARE(QDir::currentPath(), before);
    auto *tree = program.named<FolderTree>(QStringLiteral("DirectoryListBoxEx1"));
    QCOMPARE(tree->folder(), QDir(program.installation.filePath(QStringLiteral("dokumenty"))).absolutePath());
    QCOMPARE(tree->item(tree->count() - 1)->text(), QStringLiteral("Arkusze"));
    QCOMPARE(lines(read(program.named<FileListBox>(QStringLiteral("FileListBoxEx1")))), QStringList({"statut.pdf"}));
    QVERIFY(lines(read(program.named<FileListBox>(QStringLiteral("FileListBoxEx2")))).contains(QStringLiteral("list.txt")));
    QCOMPARE(program.named<QLabel>(QStringLiteral("Label16"))->text(),
             QStringLiteral("Pliki znajdujące się w katalogu ") + program.installation.folder() + "moje dokumenty");

    // Opening folders in the tree leaves the current directory alone too.
    clickLine(tree, QStringLiteral("Arkusze"));
    QCOMPARE(tree->folder().section(QLatin1Char('/'), -1), QStringLiteral("Arkusze"));
    QCOMPARE(QDir::currentPath(), before);
}

void TestDocuments::doubleClickOpensCurrentFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks and Polish letters") << QStringLiteral("Plan pracy żłobka 2026.pdf");
    QTest::newRow("hash") << QStringLiteral("Zarządzenie #3.odt");
    QTest::newRow("per cent") << QStringLiteral("100% frekwencji.txt");
    QTest::newRow("question mark") << QStringLiteral("Co dalej?.txt");
    QTest::newRow("leading dash") << QStringLiteral("-szkic.txt");
    QTest::newRow("no extension") << QStringLiteral("README");
}

void TestDocuments::doubleClickOpensCurrentFile()
{
    QFETCH(QString, name);
    StartedProgram program;
    const QString file = program.installation.filePath(QStringLiteral("moje dokumenty/") + name);
    touch(file);
    touch(program.installation.filePath(QStringLiteral("dokumenty/inny.pdf")));
    program.startSchool();
    auto *documents = program.named<FileListBox>(QStringLiteral("FileListBoxEx1"));
    auto *myDocuments = program.named<FileListBox>(QStringLiteral("FileListBoxEx2"));
    auto *pager = program.named<QTabWidget>(QStringLiteral("fdf"));
    pager->setCurrentWidget(program.named(QStringLiteral("AdvSmoothTabPage1")));
    clickLine(read(documents), QStringLiteral("inny.pdf")); // another file selected in the other list
    pager->setCurrentWidget(program.named(QStringLiteral("AdvSmoothTabPage2")));

    OpenedUrls opened;
    doubleClickLine(read(myDocuments), name);
    QCOMPARE(opened.urls.size(), 1);
    const QUrl url = opened.urls[0];
    QVERIFY(url.isLocalFile());
    QCOMPARE(url.toLocalFile(), QDir::cleanPath(file));
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    // What the desktop gets as text reads back as the same file.
    QCOMPARE(QUrl(url.toString(QUrl::FullyEncoded)).toLocalFile(), QDir::cleanPath(file));

    // Enter on the selected line opens it too.
    QTest::keyClick(myDocuments, Qt::Key_Return);
    QCOMPARE(opened.urls.size(), 2);
    QCOMPARE(opened.urls[1], url);
}

void TestDocuments::doubleClickOpensNothingWithoutAFile()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("plan.pdf")));
    FileListBox list(QStringLiteral("FileListBoxEx2"), nullptr);
    list.resize(300, 300);
    list.setFolder(dir.path());
    list.show();
    OpenedUrls opened;

    // No line selected: a double click on the empty part opens nothing.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(150, 280));
    QCOMPARE(list.currentFileName(), QString());

    // A file deleted since it was listed: nothing opens, nothing is shown.
    clickLine(read(&list), QStringLiteral("plan.pdf"));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("plan.pdf"))));
    list.openDocument();
    QCOMPARE(opened.urls.size(), 0);
}

namespace {

// Makes a file under a name of any bytes, which QFile cannot spell.
void touchBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, path.constData(), size_t(path.size())), ssize_t(path.size()));
    ::close(fd);
}

// A temporary folder that holds names QDir cannot spell, removed through
// the system's own calls.
struct ByteNamedDir : QTemporaryDir
{
    ByteNamedDir() { setAutoRemove(false); }
    ~ByteNamedDir()
    {
        ::nftw(
            QFile::encodeName(path()).constData(),
            [](const char *entry, const struct stat *, int, FTW *) { return ::remove(entry); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
};

// The file a URL handed to the desktop names, byte for byte.
QByteArray pathOf(const QUrl &url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// Names in an order of their own: "dokument 0000" ... in a shuffled order of
// making, some in capitals, some with Polish letters.
QStringList manyNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString base = i % 3 == 0   ? QStringLiteral("Dokument %1.pdf")
                             : i % 3 == 1 ? QStringLiteral("dokument %1.odt")
                                          : QStringLiteral("Łąka %1.txt");
        names << base.arg((i * 7919) % count, 4, 10, QLatin1Char('0'));
    }
    return names;
}

// A folder of 3,000 documents and a list shown, not yet pointed at it.
struct BigFolder
{
    QTemporaryDir dir;
    QStringList names = manyNames(3000);
    FileListBox list{QStringLiteral("FileListBoxEx2"), nullptr};

    BigFolder()
    {
        for (const QString &name : std::as_const(names))
            touch(dir.filePath(name));
        list.resize(300, 600);
        list.show();
    }
};

} // namespace

void TestDocuments::nameThatIsNoTextOpensItsOwnFile()
{
    ByteNamedDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Two names that are no UTF-8, and the one both would read as.
    const QList<QByteArray> files{folder + "raport\xff.txt", folder + "raport\xfe.txt", folder + "raport\xef\xbf\xbd.txt"};
    for (const QByteArray &file : files)
        touchBytes(file);
    FileListBox list(QStringLiteral("FileListBoxEx2"), nullptr);
    list.resize(300, 300);
    list.show();
    list.setFolder(dir.path());
    read(&list);
    // Shown with the replacement character, as the desktop shows them.
    QCOMPARE(lines(&list), QStringList(3, QStringLiteral("raport\uFFFD.txt")));
    // Told apart by their bytes written out.
    QSet<QString> toolTips;
    for (int row = 0; row < 3; ++row)
        toolTips.insert(list.model()->index(row, 0).data(Qt::ToolTipRole).toString());
    QCOMPARE(toolTips, QSet<QString>({QStringLiteral("raport\\xFF.txt"), QStringLiteral("raport\\xFE.txt"), QString()}));

    OpenedUrls opened;
    for (int row = 0; row < 3; ++row)
        doubleClickRow(&list, row);
    QCOMPARE(opened.urls.size(), 3);
    QSet<QByteArray> reached;
    for (const QUrl &url : std::as_const(opened.urls)) {
        QVERIFY(url.isLocalFile());
        reached.insert(pathOf(url));
        // Read back from the text the desktop gets, it is that file still.
        QCOMPARE(pathOf(QUrl::fromEncoded(url.toEncoded())), pathOf(url));
    }
    // Each line its own file.
    QCOMPARE(reached, QSet<QByteArray>(files.cbegin(), files.cend()));
}

void TestDocuments::folderNamedWithBytesThatAreNoText()
{
    ByteNamedDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dokumenty")));
    const QByteArray documents = QFile::encodeName(dir.filePath(QStringLiteral("dokumenty")));
    // A folder whose name is no UTF-8, and beside it one named as it reads,
    // each with a document of its own.
    const QByteArray noText = documents + "/akta\xff\xfe";
    const QByteArray readAlike = documents + "/akta\xef\xbf\xbd\xef\xbf\xbd";
    for (const QByteArray &folder : {noText, readAlike})
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    touchBytes(noText + "/stary protokół.pdf");
    touchBytes(readAlike + "/nowy.pdf");

    DocumentsPage page(nullptr);
    page.resize(600, 700);
    page.show();
    page.setFolder(QFile::decodeName(documents));
    FolderTree *tree = page.folderTree();
    FileListBox *list = page.fileList();
    // Both read alike.
    const QString shown = QStringLiteral("akta\uFFFD\uFFFD");
    QCOMPARE(treeLines(tree, dir.path()), QStringList({"dokumenty:0", shown + ":1", shown + ":1"}));

    // Each line opens its own folder, whose list shows its own document.
    QList<QStringList> shownLists;
    for (const int fromBottom : {2, 1}) {
        QListWidgetItem *line = tree->item(tree->count() - fromBottom);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, tree->indexFromItem(line)));
        QCOMPARE(tree->selectedItems().value(0)->text(), shown);
        shownLists << lines(read(list));
        clickLine(tree, QStringLiteral("dokumenty"));
    }
    std::sort(shownLists.begin(), shownLists.end());
    QCOMPARE(shownLists, QList<QStringList>({{"nowy.pdf"}, {"stary protokół.pdf"}}));

    // The bytes written out tell them apart.
    QStringList toolTips;
    int noTextRow = -1;
    for (const int row : {tree->count() - 2, tree->count() - 1}) {
        toolTips << tree->item(row)->toolTip();
        if (!toolTips.last().isEmpty())
            noTextRow = row;
    }
    QCOMPARE(toolTips, QStringList({QString(), QStringLiteral("akta\\xFF\\xFE")}));

    // Opened, its document reaches the desktop as that very file.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centreOf(tree, tree->model()->index(noTextRow, 0)));
    QCOMPARE(lines(read(list)), QStringList({"stary protokół.pdf"}));
    OpenedUrls opened;
    doubleClickLine(list, QStringLiteral("stary protokół.pdf"));
    QCOMPARE(opened.urls.size(), 1);
    QCOMPARE(pathOf(opened.urls[0]), noText + "/stary protokół.pdf");

    // The disk followed there: a scan saved, then renamed; a sub-folder made.
    touchBytes(noText + "/skan.pdf");
    QTRY_COMPARE(lines(list), QStringList({"skan.pdf", "stary protokół.pdf"}));
    QCOMPARE(::rename((noText + "/skan.pdf").constData(), (noText + "/skan 1.pdf").constData()), 0);
    QTRY_COMPARE(lines(list), QStringList({"skan 1.pdf", "stary protokół.pdf"}));
    QCOMPARE(::mkdir((noText + "/2026").constData(), 0755), 0);
    QTRY_VERIFY(lineNamed(tree, QStringLiteral("2026")).isValid());

    // Removed while shown: the folder above it is shown, the user told.
    for (const char *file : {"/skan 1.pdf", "/stary protokół.pdf"})
        QCOMPARE(::unlink((noText + file).constData()), 0);
    QCOMPARE(::rmdir((noText + "/2026").constData()), 0);
    QCOMPARE(::rmdir(noText.constData()), 0);
    QTRY_COMPARE(tree->folder(), QFile::decodeName(documents));
    QVERIFY(page.folderHint()->text().contains(QFile::decodeName(noText)));
    QTRY_COMPARE(lines(read(list)), QStringList());
}

void TestDocuments::bigFolderReadInTheBackground()
{
    BigFolder big;
    QTemporaryDir &dir = big.dir;
    QStringList &names = big.names;
    FileListBox &list = big.list;

    // The window goes on while the folder is read: nothing shows until the
    // reading comes back to it.
    list.setFolder(dir.path());
    QCOMPARE(list.model()->rowCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(list.model()->rowCount(), 3000, 60000);
    sortNames(names);
    QCOMPARE(lines(&list), names);
}

void TestDocuments::burstOfChangesMovesOnlyTheChangedLines()
{
    BigFolder big;
    QTemporaryDir &dir = big.dir;
    QStringList &names = big.names;
    FileListBox &list = big.list;
    list.setFolder(dir.path());
    QTRY_COMPARE_WITH_TIMEOUT(list.model()->rowCount(), 3000, 60000);
    // The user stands on a line far down the list.
    QStringList sorted = names;
    sortNames(sorted);
    const QString chosenName = sorted.at(2900);
    clickLine(&list, chosenName);
    QCOMPARE(list.currentFileName(), dir.filePath(chosenName));
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(list.model(), &QAbstractItemModel::modelReset);

    // A scanner saves 300 pages one by one while the window runs, and 100
    // old files are removed.
    for (int page = 0; page < 300; ++page) {
        const QString name = QStringLiteral("Skan %1.pdf").arg(page, 3, 10, QLatin1Char('0'));
        touch(dir.filePath(name));
        names << name;
        if (page < 100) {
            QVERIFY(QFile::remove(dir.filePath(names.at(page))));
            names.removeAt(page);
        }
        QCoreApplication::processEvents();
    }
    sortNames(names);
    QTRY_COMPARE_WITH_TIMEOUT(lines(&list), names, 60000);

    // Read a few times, not at every one of the 400 changes, and never
    // rebuilt whole: the new lines went in, in runs.
    QCOMPARE(reset.count(), 0);
    QVERIFY2(inserted.count() <= 10, qPrintable(QString::number(inserted.count())));
    // The user's line is still chosen, and still in view.
    QCOMPARE(list.currentFileName(), dir.filePath(chosenName));
    const QRect chosen = list.visualRect(list.currentIndex());
    QVERIFY(list.viewport()->rect().intersects(chosen));
}

void TestDocuments::folderGoneWhileShown()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dokumenty/stare/2019")));
    touch(dir.filePath(QStringLiteral("dokumenty/plan.pdf")));
    touch(dir.filePath(QStringLiteral("dokumenty/stare/2019/arkusz.odt")));
    DocumentsPage page(nullptr);
    page.resize(600, 700);
    page.show();
    page.setFolder(dir.filePath(QStringLiteral("dokumenty/stare/2019")));
    QCOMPARE(lines(read(page.fileList())), QStringList{"arkusz.odt"});
    QVERIFY(page.folderHint()->isHidden());

    // The folder and the one above it removed by another program: the
    // nearest one still there is shown, and the user told why.
    QVERIFY(QDir(dir.filePath(QStringLiteral("dokumenty/stare"))).removeRecursively());
    QTRY_COMPARE(page.folderTree()->folder(), dir.filePath(QStringLiteral("dokumenty")));
    QCOMPARE(page.folderTree()->selectedItems().value(0)->text(), QStringLiteral("dokumenty"));
    QTRY_COMPARE(lines(read(page.fileList())), QStringList{"plan.pdf"});
    QVERIFY(page.folderHint()->isVisible());
    QCOMPARE(page.folderHint()->text(),
             QStringLiteral("Katalog „%1” został usunięty lub przeniesiony. Pokazano najbliższy istniejący katalog: „%2”.")
                 .arg(dir.filePath(QStringLiteral("dokumenty/stare/2019")), dir.filePath(QStringLiteral("dokumenty"))));

    // Another folder opened: the hint has done its work.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dokumenty/nowe")));
    QTRY_VERIFY(lineNamed(page.folderTree(), QStringLiteral("nowe")).isValid());
    clickLine(page.folderTree(), QStringLiteral("nowe"));
    QVERIFY(page.folderHint()->isHidden());
}

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
