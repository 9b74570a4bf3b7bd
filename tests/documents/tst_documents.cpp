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
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Ferolin;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

QStringList lines(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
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

QListWidgetItem *lineNamed(const QListWidget *list, const QString &text)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text() == text)
            return list->item(row);
    return nullptr;
}

void clickLine(QListWidget *list, const QString &text)
{
    QListWidgetItem *line = lineNamed(list, text);
    QVERIFY2(line, qPrintable(text));
    list->scrollToItem(line);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(line).center());
}

void doubleClickLine(QListWidget *list, const QString &text)
{
    QListWidgetItem *line = lineNamed(list, text);
    QVERIFY2(line, qPrintable(text));
    list->scrollToItem(line);
    const QPoint at = list->visualItemRect(line).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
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
    QCOMPARE(lines(&list), QStringList({"ala.txt", "BUDŻET.xlsx", "ćma.txt", "Ćwiczenia.odt", "lista",
                                        "Łódź plan.pdf", "Zeszyt.odt"}));
    for (int row = 0; row < list.count(); ++row)
        QVERIFY(!list.item(row)->icon().isNull());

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
    QCOMPARE(lines(list), QStringList({"plan.pdf"}));

    // Down into a sub-folder: the path grows, the list follows.
    clickLine(tree, QStringLiteral("zarządzenia"));
    QCOMPARE(treeLines(tree, root), QStringList({"dokumenty:0", "zarządzenia:1", "2025:2"}));
    QCOMPARE(tree->selectedItems().value(0)->text(), QStringLiteral("zarządzenia"));
    QCOMPARE(list->folder(), documents + QStringLiteral("/zarządzenia"));
    QCOMPARE(lines(list), QStringList({"nr 1.odt"}));

    // Up to the parent by its line, and by Enter on a selected line.
    clickLine(tree, QStringLiteral("dokumenty"));
    QCOMPARE(treeLines(tree, root), QStringList({"dokumenty:0", "Arkusze:1", "zarządzenia:1"}));
    QCOMPARE(lines(list), QStringList({"plan.pdf"}));
    tree->setCurrentItem(lineNamed(tree, QStringLiteral("Arkusze")));
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(tree->folder(), documents + QStringLiteral("/Arkusze"));
    QCOMPARE(lines(list), QStringList());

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
    QListWidgetItem *gone = lineNamed(page.folderTree(), QStringLiteral("stare"));
    QVERIFY(QDir(dir.filePath(QStringLiteral("dokumenty/stare"))).removeRecursively());
    page.folderTree()->openLine(gone);

    QCOMPARE(answers.messageBoxes().size(), 1);
    QCOMPARE(answers.messageBoxes()[0].icon, QMessageBox::Critical);
    QVERIFY2(answers.messageBoxes()[0].text.contains(QStringLiteral("stare”")), qPrintable(answers.messageBoxes()[0].text));
    QCOMPARE(page.folderTree()->folder(), dir.filePath(QStringLiteral("dokumenty")));
    QCOMPARE(page.folderTree()->selectedItems().value(0)->text(), QStringLiteral("dokumenty"));
    QCOMPARE(lines(page.fileList()), QStringList({"plan.pdf"}));

    // Pointing a view at a missing folder is an error and keeps what it shows.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, page.fileList()->setFolder(dir.filePath(QStringLiteral("brak"))));
    QCOMPARE(lines(page.fileList()), QStringList({"plan.pdf"}));
}

void TestDocuments::listsFollowTheDisk()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("b.pdf")));
    touch(dir.filePath(QStringLiteral("d.pdf")));
    FileListBox list(QStringLiteral("FileListBoxEx2"), nullptr);
    list.setFolder(dir.path());
    clickLine(&list, QStringLiteral("d.pdf"));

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
    QCOMPARE(lines(program.named<FileListBox>(QStringLiteral("FileListBoxEx1"))), QStringList({"statut.pdf"}));
    QVERIFY(lines(program.named<FileListBox>(QStringLiteral("FileListBoxEx2"))).contains(QStringLiteral("list.txt")));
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
    clickLine(documents, QStringLiteral("inny.pdf")); // another file selected in the other list
    pager->setCurrentWidget(program.named(QStringLiteral("AdvSmoothTabPage2")));

    OpenedUrls opened;
    doubleClickLine(myDocuments, name);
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
    clickLine(&list, QStringLiteral("plan.pdf"));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("plan.pdf"))));
    list.openDocument();
    QCOMPARE(opened.urls.size(), 0);
}

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
