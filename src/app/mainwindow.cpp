#include "mainwindow.h"

#include "application.h"
#include "buttonbar.h"
#include "confirmdialog.h"
#include "datagrid.h"
#include "datamodule.h"
#include "diarypage.h"
#include "errorbox.h"
#include "headmasterpage.h"
#include "institutiontypedialog.h"
#include "pupilspage.h"
#include "recorddialog.h"
#include "schoolpage.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace Ferolin {

namespace {

const QString documentsFolder = QStringLiteral("dokumenty");
const QString myDocumentsFolder = QStringLiteral("moje dokumenty");

// A pager of pages with a row of page tabs above them.
QTabWidget *makePager(const QString &name, QWidget *parent)
{
    auto *pager = new QTabWidget(parent);
    pager->setObjectName(name);
    pager->setDocumentMode(true);
    pager->tabBar()->setProperty("role", QStringLiteral("officeTabs"));
    pager->tabBar()->setExpanding(false);
    pager->tabBar()->setFocusPolicy(Qt::NoFocus);
    return pager;
}

QWidget *addPage(QTabWidget *pager, const QString &name, const QString &caption)
{
    auto *page = new QWidget(pager);
    page->setObjectName(name);
    pager->addTab(page, caption);
    return page;
}

template<typename Page>
Page *addPage(QTabWidget *pager, Page *page, const QString &caption)
{
    pager->addTab(page, caption);
    return page;
}

// Lays out a page as a frame around one inner pager.
QTabWidget *addInnerPager(QWidget *page, const QString &name)
{
    QTabWidget *pager = makePager(name, page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pager);
    return pager;
}

// A column value holds the given type; a null never does.
bool holdsType(const QVariant &value, InstitutionType type)
{
    return value.isValid() && !value.isNull() && value.toLongLong() == type;
}

} // namespace

MainWindow::MainWindow(Application &app)
    : m_app(app)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(applicationTitle);
    buildPages();
    AdvSmoothMessageDialog1 = new ConfirmDialog(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildPages()
{
    fdf = new QTabWidget(this);
    fdf->setObjectName(QStringLiteral("fdf"));
    fdf->tabBar()->setObjectName(QStringLiteral("fdfTabs"));
    fdf->tabBar()->setMovable(false);
    fdf->tabBar()->setDrawBase(false);
    fdf->tabBar()->setFocusPolicy(Qt::NoFocus); // Ctrl+Tab still switches tabs
    fdf->tabBar()->setExpanding(false);
    fdf->setDocumentMode(true); // the tab strip spans the window
    setCentralWidget(fdf);

    // "Terminarz     ": the diary; the notes bar ends with the help button.
    AdvSmoothTabPager11 = addPage(fdf, new DiaryPage(m_app, fdf), QStringLiteral("Terminarz     "));
    notesBar = AdvSmoothTabPager11->notesBar;
    AdvGlowButton46 = makeButton(QStringLiteral("AdvGlowButton46"), QStringLiteral("Pomoc do programu"), notesBar);
    connectGuarded(AdvGlowButton46, this, &MainWindow::showHelp);
    AdvSmoothTabPager11->setHelpButton(AdvGlowButton46);

    // "Szkoła               ": the institution, its staff, classes and pupils.
    AdvSmoothTabPager12 = addPage(fdf, QStringLiteral("AdvSmoothTabPager12"), QStringLiteral("Szkoła               "));
    AdvOfficePager1 = addInnerPager(AdvSmoothTabPager12, QStringLiteral("AdvOfficePager1"));
    AdvOfficePager12 = addPage(AdvOfficePager1, new SchoolPage(m_app, AdvOfficePager1), QStringLiteral("Dane szkoły"));
    AdvOfficePager13 = addPage(AdvOfficePager1, new HeadmasterPage(m_app, AdvOfficePager1), QStringLiteral("Dyrektor"));
    AdvOfficePage1 = addPage(AdvOfficePager1, QStringLiteral("AdvOfficePage1"), QStringLiteral("Pracownicy"));
    AdvOfficePage2 = addPage(AdvOfficePager1, new PupilsPage(m_app, AdvOfficePager1), QStringLiteral("Uczniowie"));
    AdvOfficePager1->setCurrentWidget(AdvOfficePager12);

    // "Organizacyjne   ": statute, safety, the teachers' council, renovations.
    AdvSmoothTabPager13 = addPage(fdf, QStringLiteral("AdvSmoothTabPager13"), QStringLiteral("Organizacyjne   "));
    AdvOfficePager4 = addInnerPager(AdvSmoothTabPager13, QStringLiteral("AdvOfficePager4"));
    AdvOfficePager41 = addPage(AdvOfficePager4, QStringLiteral("AdvOfficePager41"), QStringLiteral("Statut szkoły"));
    AdvOfficePager42 = addPage(AdvOfficePager4, QStringLiteral("AdvOfficePager42"), QStringLiteral("BHP"));
    AdvOfficePager43 = addPage(AdvOfficePager4, QStringLiteral("AdvOfficePager43"), QStringLiteral("Rada Pedagogiczna"));
    AdvOfficePager5 = addInnerPager(AdvOfficePager43, QStringLiteral("AdvOfficePager5"));
    AdvOfficePager51 = addPage(AdvOfficePager5, QStringLiteral("AdvOfficePager51"), QStringLiteral("Regulamin Rady"));
    AdvOfficePager52 = addPage(AdvOfficePager5, QStringLiteral("AdvOfficePager52"), QStringLiteral("Posiedzenia"));
    AdvOfficePager5->setCurrentWidget(AdvOfficePager52);
    AdvOfficePage4 = addPage(AdvOfficePager4, QStringLiteral("AdvOfficePage4"), QStringLiteral("Remonty"));
    AdvOfficePager4->setCurrentWidget(AdvOfficePager41);

    // "Dokumenty    " and "Moje dokumenty     ": the two document folders.
    AdvSmoothTabPage1 = addPage(fdf, QStringLiteral("AdvSmoothTabPage1"), QStringLiteral("Dokumenty    "));
    AdvSmoothTabPage2 = addPage(fdf, QStringLiteral("AdvSmoothTabPage2"), QStringLiteral("Moje dokumenty     "));
    auto *heading = new QWidget(AdvSmoothTabPage2);
    heading->setProperty("role", QStringLiteral("headingBar"));
    heading->setFixedHeight(41);
    Label16 = new QLabel(heading);
    Label16->setObjectName(QStringLiteral("Label16"));
    auto *headingLayout = new QHBoxLayout(heading);
    headingLayout->addWidget(Label16);
    auto *myDocuments = new QVBoxLayout(AdvSmoothTabPage2);
    myDocuments->setContentsMargins(0, 0, 0, 0);
    myDocuments->addWidget(heading);
    myDocuments->addStretch();

    // "Biblioteka        ": the library.
    AdvSmoothTabPage3 = addPage(fdf, QStringLiteral("AdvSmoothTabPage3"), QStringLiteral("Biblioteka        "));

    // "Opcje      ": the library's dictionaries and the subjects.
    AdvSmoothTabPage4 = addPage(fdf, QStringLiteral("AdvSmoothTabPage4"), QStringLiteral("Opcje      "));
    AdvOfficePager2 = addInnerPager(AdvSmoothTabPage4, QStringLiteral("AdvOfficePager2"));
    AdvOfficePager21 = addPage(AdvOfficePager2, QStringLiteral("AdvOfficePager21"), QStringLiteral("Biblioteka "));
    AdvOfficePager3 = addInnerPager(AdvOfficePager21, QStringLiteral("AdvOfficePager3"));
    AdvOfficePager32 = addPage(AdvOfficePager3, QStringLiteral("AdvOfficePager32"), QStringLiteral("Wydawnictwa"));
    AdvOfficePager31 = addPage(AdvOfficePager3, QStringLiteral("AdvOfficePager31"), QStringLiteral("Autorzy"));
    AdvOfficePager3->setCurrentWidget(AdvOfficePager31);
    AdvOfficePage5 = addPage(AdvOfficePager2, QStringLiteral("AdvOfficePage5"), QStringLiteral("Zajęcia"));
    AdvOfficePager2->setCurrentWidget(AdvOfficePager21);

    fdf->setCurrentWidget(AdvSmoothTabPager11);
}

void MainWindow::FormCreate()
{
    DataModule &ndb = *m_app.ndb;

    // 1. The application title, which the error boxes carry.
    QGuiApplication::setApplicationDisplayName(applicationTitle);

    // 2. The program folder.
    const QString programFolder = m_app.programFolder();

    // 3, 4. The document folders. A missing one is reported and start-up goes
    // on: the databases have nothing to do with it.
    guard([&] { SetFolders(programFolder); });

    // 5. The heading of "Moje dokumenty     ".
    Label16->setText(QStringLiteral("Pliki znajdujące się w katalogu ") + programFolder + myDocumentsFolder);

    // 6 to 12 stop at the first error; the window still opens with what the
    // steps before it prepared.
    guard([&] {
        // 6, 7. Both database files of the program folder.
        ndb.connectDatabases(programFolder);
        // 8. Every dataset, in order (all notes in the notes list).
        ndb.openDataSets();
        // 9. The calendar on today; the list keeps all notes, the heading
        // its first text.
        AdvSmoothTabPager11->MonthCalendar1->setSelectedDate(QDate::currentDate());
        // 10. The school and headmaster summaries.
        RefreshSummaryLabels();
        // 12. The institution type, asked for at the first start.
        ApplyInstitutionType();
    });
}

void MainWindow::SetFolders(const QString &programFolder)
{
    // Each document view makes its folder the current directory; the last
    // one, "moje dokumenty", stays so.
    QStringList missing;
    for (const QString &name : {documentsFolder, myDocumentsFolder}) {
        const QString folder = programFolder + name;
        if (!QFileInfo(folder).isDir() || !QDir::setCurrent(folder))
            missing << QStringLiteral("„%1”").arg(QDir::toNativeSeparators(folder));
    }
    if (missing.size() == 1)
        throw std::runtime_error(QStringLiteral("Nie można otworzyć katalogu %1").arg(missing[0]).toStdString());
    if (missing.size() == 2)
        throw std::runtime_error(
            QStringLiteral("Nie można otworzyć katalogów %1 i %2").arg(missing[0], missing[1]).toStdString());
}

void MainWindow::RefreshSummaryLabels()
{
    AdvOfficePager12->RefreshSchoolSummary();
    AdvOfficePager13->RefreshHeadmasterSummary();
}

void MainWindow::ApplyInstitutionType()
{
    DataSet *ttyp = m_app.ndb->ttyp;

    // 1, 2. Not chosen yet: ask now, before the main window shows. A null
    // value, or no row at all, asks nothing.
    if (holdsType(ttyp->value(QStringLiteral("typ2")), TypeNotChosen))
        m_app.Form20->exec();

    // 3, 4. A preschool speaks of groups and children.
    if (holdsType(ttyp->value(QStringLiteral("typ2")), TypePreschool))
        applyPreschoolWording();
}

void MainWindow::applyPreschoolWording()
{
    fdf->setTabText(fdf->indexOf(AdvSmoothTabPager12), QStringLiteral("Przedszkole   "));
    AdvOfficePager1->setTabText(AdvOfficePager1->indexOf(AdvOfficePager12), QStringLiteral("Dane przedszkola"));
    AdvOfficePager1->setTabText(AdvOfficePager1->indexOf(AdvOfficePage2), QStringLiteral("Dzieci"));
    PupilsPage *pupils = AdvOfficePage2;
    pupils->AdvGlowButton23->setText(QStringLiteral("Dodaj grupę"));
    pupils->AdvGlowButton24->setText(QStringLiteral("Edytuj grupę"));
    pupils->AdvGlowButton25->setText(QStringLiteral("Usuń grupę"));
    pupils->AdvGlowButton27->setText(QStringLiteral("Dodaj dziecko"));
    pupils->AdvGlowButton28->setText(QStringLiteral("Edytuj dziecko"));
    pupils->AdvGlowButton29->setText(QStringLiteral("Usuń dziecko"));
    pupils->setColumnHeaders(QStringLiteral("Grupa"), QStringLiteral("Dziecko"));
}

bool MainWindow::Confirm(const QString &question)
{
    AdvSmoothMessageDialog1->setCaption(question);
    return AdvSmoothMessageDialog1->execute() == ResultYes;
}

bool MainWindow::ConfirmAndDelete(const QString &question, DataSet *dataSet)
{
    if (!Confirm(question))
        return false;
    dataSet->remove();
    return true;
}

void MainWindow::showHelp()
{
    // Whatever the desktop makes of it (no viewer, no file), the program
    // shows nothing of its own.
    const QString help = m_app.programFolder() + QStringLiteral("pomoc.pdf");
    if (QFileInfo::exists(help))
        QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void MainWindow::FormCanResize()
{
    // The surname column of the staff list keeps to the grid's width.
    if (auto *staff = findChild<DataGrid *>(QStringLiteral("DBAdvGrid1")))
        staff->setColumnWidth(DataGridModel::IndicatorColumn + 1, staff->width() - 40);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    guard([this] { FormCanResize(); });
}

QList<DataSet *> MainWindow::dataSetsEditedInPlace() const
{
    // Typed into straight on a page, with no dialog whose OK stores them:
    // the note details and the pupil notes.
    const DataModule &ndb = *m_app.ndb;
    return {ndb.qorg, ndb.quczniowie};
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // What was typed in place is stored before the program ends. If the
    // database refuses it, the window stays open with the text, so that
    // nothing is lost unseen.
    const bool settled = guard([this] {
        for (DataSet *dataSet : dataSetsEditedInPlace())
            dataSet->checkBrowseMode();
    });
    if (!settled) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, also while a non-modal
    // dialog is still open.
    QCoreApplication::quit();
}

} // namespace Ferolin
