#include "timetablewindow.h"

#include "buttonbar.h"
#include "datagrid.h"
#include "dataedits.h"
#include "datamodule.h"
#include "errorbox.h"
#include "gridfile.h"
#include "printing.h"
#include "timetablegrid.h"
#include "windows.h"
#include "sheetexport.h"
#include "filedialogs.h"

#include <QCollator>
#include <QDir>
#include <QMessageBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Ferolin {

namespace {

// The grid's column widths, the fixed column first. The window opens wide
// enough for all of them (the whole week in sight), where the screen allows.
constexpr int columnWidths[] = {64, 118, 122, 119, 124, 147, 160, 223};
constexpr int headingHeight = 22;
constexpr int classGridWidth = 207;
constexpr int classColumnWidth = 182;
constexpr int hourEditWidth = 121;
// The length of the hours columns.
constexpr int hourLength = 500;

struct HourField
{
    const char *column;
    const char *caption;
};

// In three columns: Monday to Wednesday, Thursday to Saturday, Sunday.
constexpr HourField hourFields[] = {
    {"PON", "poniedziałek"}, {"WT", "wtorek"}, {"SR", "środa"},     {"CZW", "czwartek"},
    {"PN", "piątek"},        {"SOB", "sobota"}, {"NDZ", "niedziela"},
};

} // namespace

TimetableWindow::TimetableWindow(Windows &windows)
    : m_windows(windows)
    , m_timetable(*windows.ndb, windows.programFolder())
{
    setObjectName(QStringLiteral("plan"));
    setWindowTitle(QStringLiteral("plan"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    DataModule &ndb = *windows.ndb;

    m_classGrid = new DataGrid(this);
    offerSaveAsSheet(m_classGrid, QStringLiteral("klasy"));
    m_classGrid->setObjectName(QStringLiteral("DBAdvGrid8"));
    QFont classFont = m_classGrid->font();
    classFont.setPixelSize(15);
    m_classGrid->setFont(classFont);
    m_classGrid->setDataSource(ndb.DataSource10);
    m_classGrid->addColumn(QStringLiteral("KLASA"), QStringLiteral("Klasa"), classColumnWidth, Qt::AlignHCenter);
    QFont headerFont = m_classGrid->horizontalHeader()->font();
    headerFont.setBold(true);
    m_classGrid->horizontalHeader()->setFont(headerFont);
    m_classGrid->setFixedWidth(classGridWidth);
    // A long list's vertical scroll bar narrows the class column instead of
    // pushing the row marker out of sight behind a horizontal one.
    m_classGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // (A stretched last section never gets narrower than it was set; a
    // stretched section does.)
    m_classGrid->horizontalHeader()->setStretchLastSection(false);
    const auto fitClassColumn = [this] {
        if (m_classGrid->horizontalHeader()->count() > 1)
            m_classGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    };
    // After the grid has laid its columns out again.
    connect(m_classGrid->model(), &QAbstractItemModel::modelReset, this, fitClassColumn);
    fitClassColumn();

    m_model = new TimetableModel(m_timetable, this);
    m_delegate = new SubjectDelegate([this] { return fillSubjectList(); }, this);
    m_timetableGrid = new TimetableView(this);
    m_timetableGrid->setModel(m_model);
    m_timetableGrid->setItemDelegate(m_delegate);
    m_timetableGrid->horizontalHeader()->setFixedHeight(headingHeight);
    m_timetableGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_timetableGrid->verticalHeader()->setFixedWidth(columnWidths[0]);
    m_timetableGrid->setMinimumSize(667, 399);

    m_saveStatus = new QLabel(this);
    m_saveStatus->setObjectName(QStringLiteral("saveStatus"));
    m_saveStatus->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_saveStatus->setWordWrap(true);
    m_saveStatus->hide();

    m_printButton = makeButton(QStringLiteral("AdvGlowButton26"), QStringLiteral("Drukuj listę"), this);
    // Enter belongs to the grid and the hours: it never prints.
    m_printButton->setAutoDefault(false);
    m_printButton->setDefault(false);
    connectGuarded(m_printButton, this, &TimetableWindow::printTimetable, QStringLiteral("Nie udało się wydrukować planu zajęć."));

    // A timetable as a file, to take to another installation or to keep.
    m_exportButton = makeButton(QStringLiteral("exportTimetableButton"), QStringLiteral("Zapisz do pliku…"), this);
    m_importButton = makeButton(QStringLiteral("importTimetableButton"), QStringLiteral("Wczytaj z pliku…"), this);
    for (QPushButton *button : {m_exportButton, m_importButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportTimetable(); });
    connect(m_importButton, &QPushButton::clicked, this, [this] { importTimetable(); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_saveStatus, 1);
    // The buttons together on the right, whether the status shows or not.
    bottom->addStretch();
    bottom->addWidget(m_exportButton);
    bottom->addWidget(m_importButton);
    bottom->addWidget(m_printButton);

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(makeHoursBlock());
    right->addWidget(m_timetableGrid, 1);
    right->addLayout(bottom);

    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("timetablePage"));
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 8, 8);
    pageLayout->setSpacing(10);
    pageLayout->addWidget(m_classGrid);
    pageLayout->addLayout(right, 1);

    m_pager = new QTabWidget(this);
    m_pager->setObjectName(QStringLiteral("timetablePager"));
    m_pager->setDocumentMode(true);
    m_pager->addTab(page, QStringLiteral("Plan lekcji"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pager);
    resize(openingWidth(), 655);

    // Only once the move is over: the hours row follows its class after the
    // class list has announced the move.
    connect(ndb.DataSource10, &DataSource::currentChanged, this, &TimetableWindow::classChanged,
            Qt::QueuedConnection);
    connect(m_model, &TimetableModel::cellCommitted, this, [this] {
        if (!m_loading)
            saveClassTimetable(true);
    });
    // On a server: another computer saved a timetable.
    connect(ndb.changeNotifier(), &ChangeNotifier::tableChanged, this,
            [this](Connection *, const QString &table) {
                if (table == QLatin1String("PLANY_PLIKI"))
                    storedTimetableChanged();
            });
    // An edit ended: a change that came meanwhile can be shown now.
    connect(m_delegate, &SubjectDelegate::editorClosed, this, [this] {
        if (m_storedChanged)
            QMetaObject::invokeMethod(this, &TimetableWindow::storedTimetableChanged, Qt::QueuedConnection);
    });
}

TimetableWindow::~TimetableWindow()
{
    // Torn down without being closed: an editor still open is dropped now,
    // as committing it while the window's parts are destroyed would reach a
    // timetable already gone.
    disconnect(m_model, nullptr, this, nullptr);
    m_timetableGrid->dropEditing();
    // Hidden while the timetable is still here: hiding lays the grid's
    // header out again, which reads the timetable (the dialog's own
    // destructor would hide it after the timetable is gone).
    hide();
}

int TimetableWindow::openingWidth() const
{
    int days = 0;
    for (int width : columnWidths)
        days += width;
    const QMargins page = m_pager->widget(0)->layout()->contentsMargins();
    const int wanted = classGridWidth + m_pager->widget(0)->layout()->spacing() + page.left() + page.right() + days
                       + 2 * m_timetableGrid->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // Room for the window's frame on the screen it opens on.
    const int room = screen() ? screen()->availableGeometry().width() - 16 : wanted;
    return std::clamp(wanted, 896, std::max(896, room));
}

QWidget *TimetableWindow::makeHoursBlock()
{
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("hoursBlock"));
    auto *heading = new QLabel(QStringLiteral("Godzina rozpoczęcia zajęć"), block);
    heading->setObjectName(QStringLiteral("hoursHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(4);
    for (int i = 0; i < int(std::size(hourFields)); ++i) {
        const QString column = QString::fromLatin1(hourFields[i].column);
        auto *label = new QLabel(QString::fromUtf8(hourFields[i].caption), block);
        auto *edit = new DataLineEdit(m_windows.ndb->DataSource24, column, block);
        edit->setObjectName(QStringLiteral("hour") + column);
        edit->setFixedWidth(hourEditWidth);
        edit->setMaxLength(hourLength);
        label->setBuddy(edit);
        m_hourEdits.append(edit);
        const int row = i % 3;
        const int pair = i / 3;
        fields->addWidget(label, row, 2 * pair, Qt::AlignRight);
        fields->addWidget(edit, row, 2 * pair + 1);
    }
    fields->setColumnStretch(6, 1);

    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(heading);
    layout->addLayout(fields);
    return block;
}

void TimetableWindow::showEvent(QShowEvent *event)
{
    m_saveErrorShown = false;
    QDialog::showEvent(event);
    showClassTimetable();
}

void TimetableWindow::classChanged()
{
    if (!isVisible() || m_loading)
        return;
    const QVariant id = m_windows.ndb->tklasy->value(QStringLiteral("ID"));
    // The class the grid holds already (moves that came back to it).
    if (m_timetable.holdsClass() && !id.isNull() && id.toLongLong() == m_timetable.classId().toLongLong())
        return;
    showClassTimetable();
}

void TimetableWindow::showClassTimetable()
{
    // What was typed for the class being left reaches its file first (or is
    // kept, should the file refuse it).
    m_timetableGrid->finishEditing();
    saveClassTimetable();

    m_loading = true;
    guard(QStringLiteral("Nie udało się wczytać planu zajęć."), [this] { m_timetable.load(); });
    m_model->reload();
    for (int column = 1; column < m_model->columnCount() + 1 && column < int(std::size(columnWidths)); ++column)
        m_timetableGrid->setColumnWidth(column - 1, columnWidths[column]);
    m_timetableGrid->setEnabled(m_timetable.holdsClass());
    m_loading = false;
    updateSaveStatus();
}

QStringList TimetableWindow::fillSubjectList() const
{
    const DataSet &subjects = *m_windows.ndb->qslprzedm;
    QStringList names;
    const int column = subjects.isActive() ? subjects.columnIndex(QStringLiteral("nazwa")) : -1;
    if (column >= 0) {
        for (int row = 0; row < subjects.recordCount(); ++row)
            names.append(subjects.valueAt(row, column).toString());
    }
    QCollator collator{QLocale(QLocale::Polish, QLocale::Poland)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

bool TimetableWindow::saveClassTimetable(bool askLater)
{
    bool saved = true;
    try {
        m_timetable.save();
    } catch (const GridFileError &error) {
        saved = false;
        if (m_reportRefusal) {
            m_reportRefusal(error.message());
        } else if (error.kind() == GridFileError::Kind::Conflict) {
            // Asked once the cell's commit is over: what is read again
            // must not replace the grid under its editor's hands.
            if (!askLater) {
                askAboutConflicts(error.message());
            } else if (!m_conflictAsked) {
                m_conflictAsked = true;
                QMetaObject::invokeMethod(
                    this, [this, message = error.message()] { askAboutConflicts(message); }, Qt::QueuedConnection);
            }
        } else if (!m_saveErrorShown) {
            m_saveErrorShown = true;
            reportFailure(QStringLiteral("Nie udało się zapisać planu zajęć."), error);
        }
    }
    // Cells another computer saved meanwhile, merged into the class shown:
    // shown once the cell's commit is over.
    if (m_timetable.tookCellsFromElsewhere()) {
        QMetaObject::invokeMethod(
            this, [this] { showMergedCells(); }, askLater ? Qt::QueuedConnection : Qt::DirectConnection);
    }
    updateSaveStatus();
    return saved;
}

void TimetableWindow::showMergedCells()
{
    const QModelIndex current = m_timetableGrid->currentIndex();
    m_model->reload();
    if (current.isValid())
        m_timetableGrid->setCurrentIndex(m_model->index(current.row(), current.column()));
}

void TimetableWindow::updateSaveStatus()
{
    const bool unsaved = m_timetable.hasUnsavedChanges() || !m_timetable.classesWithUnsavedChanges().isEmpty();
    // On a server the timetables are kept in the database, not in files.
    const QString where = m_timetable.store().isDatabase() ? QStringLiteral("w bazie danych")
                                                           : QStringLiteral("do pliku");
    m_saveStatus->setText(unsaved ? QStringLiteral("Zmian w planie nie udało się zapisać %1; program "
                                                   "spróbuje ponownie przy kolejnej zmianie.")
                                        .arg(where)
                                  : QString());
    m_saveStatus->setVisible(unsaved);
}

QString TimetableWindow::className(qlonglong classId) const
{
    const DataSet &classes = *m_windows.ndb->tklasy;
    const int idColumn = classes.isActive() ? classes.columnIndex(QStringLiteral("ID")) : -1;
    const int nameColumn = classes.isActive() ? classes.columnIndex(QStringLiteral("KLASA")) : -1;
    if (idColumn >= 0 && nameColumn >= 0) {
        for (int row = 0; row < classes.recordCount(); ++row)
            if (classes.valueAt(row, idColumn).toLongLong() == classId)
                return classes.valueAt(row, nameColumn).toString();
    }
    return QString::number(classId);
}

void TimetableWindow::askAboutConflicts(const QString &conflict)
{
    m_conflictAsked = true;
    const auto done = qScopeGuard([this] {
        m_conflictAsked = false;
        updateSaveStatus();
        // A change that came while the question was open.
        if (m_storedChanged)
            QMetaObject::invokeMethod(this, &TimetableWindow::storedTimetableChanged, Qt::QueuedConnection);
    });
    // What the user may have typed since the save was refused is asked
    // about with the rest.
    m_timetableGrid->finishEditing();
    for (const qlonglong classId : m_timetable.conflictingClasses()) {
        QMessageBox box(QMessageBox::Warning, applicationTitle,
                        QStringLiteral("Zmian w planie zajęć klasy %1 nie zapisano.").arg(className(classId)),
                        QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("timetableConflict"));
        box.setInformativeText(conflict + QStringLiteral("\n\nZapisać w tych komórkach Twoje wpisy, czy wziąć wpisy "
                                                         "z tamtego komputera?"));
        QPushButton *mine = box.addButton(QStringLiteral("Zapisz moje wpisy"), QMessageBox::AcceptRole);
        mine->setObjectName(QStringLiteral("saveMineButton"));
        QPushButton *theirs = box.addButton(QStringLiteral("Weź tamte wpisy"), QMessageBox::DestructiveRole);
        theirs->setObjectName(QStringLiteral("readStoredButton"));
        QPushButton *later = box.addButton(QStringLiteral("Później"), QMessageBox::RejectRole);
        later->setObjectName(QStringLiteral("decideLaterButton"));
        box.setDefaultButton(later);
        box.setEscapeButton(later);
        box.exec();
        if (box.clickedButton() != mine && box.clickedButton() != theirs)
            continue; // kept here, unsaved; the next save asks again
        const bool keepMine = box.clickedButton() == mine;
        m_loading = true;
        guard(keepMine ? QStringLiteral("Nie udało się zapisać planu zajęć.")
                       : QStringLiteral("Nie udało się wczytać planu zajęć."),
              [&] { m_timetable.resolveConflict(classId, keepMine); });
        m_model->reload();
        m_timetableGrid->setEnabled(m_timetable.holdsClass());
        m_loading = false;
    }
}

void TimetableWindow::storedTimetableChanged()
{
    m_storedChanged = true;
    if (!isVisible() || m_loading || m_conflictAsked)
        return;
    auto *delegate = static_cast<SubjectDelegate *>(m_timetableGrid->itemDelegate());
    if (delegate->openEditor())
        return; // read once the edit ends
    m_storedChanged = false;
    m_loading = true;
    bool read = false;
    guard(QStringLiteral("Nie udało się wczytać planu zajęć."), [&] { read = m_timetable.reloadUnchanged(); });
    if (read) {
        const QModelIndex current = m_timetableGrid->currentIndex();
        m_model->reload();
        if (current.isValid())
            m_timetableGrid->setCurrentIndex(m_model->index(current.row(), current.column()));
    }
    m_timetableGrid->setEnabled(m_timetable.holdsClass());
    m_loading = false;
    updateSaveStatus();
}

void TimetableWindow::exportTimetable(QString path)
{
    if (!m_timetable.holdsClass())
        return;
    m_timetableGrid->finishEditing();
    if (path.isEmpty()) {
        path = askSaveFileName(this, QStringLiteral("Zapisz plan zajęć do pliku"),
                               proposedFilePath(QDir::homePath(), QStringLiteral("plan ") + className(m_timetable.classId().toLongLong()),
                                                QStringLiteral("plan"), QString()),
                               QStringLiteral("Wszystkie pliki (*)"));
        if (path.isEmpty())
            return;
    }
    try {
        writeGridFile(m_timetable.grid(), path);
    } catch (const GridFileError &error) {
        reportFailure(QStringLiteral("Nie udało się zapisać planu zajęć do pliku."), error);
    }
}

void TimetableWindow::importTimetable(QString path)
{
    if (!m_timetable.holdsClass())
        return;
    m_timetableGrid->finishEditing();
    if (path.isEmpty()) {
        path = askOpenFileName(this, QStringLiteral("Wczytaj plan zajęć z pliku"), QDir::homePath(),
                               QStringLiteral("Wszystkie pliki (*)"));
        if (path.isEmpty())
            return;
    }
    // Read as the class's own file is: cells the file does not reach keep
    // the heading and the fixed column.
    TextGrid grid = m_timetable.grid();
    try {
        readGridFile(path, grid);
    } catch (const GridFileError &error) {
        reportFailure(QStringLiteral("Nie udało się wczytać planu zajęć z pliku."), error);
        return;
    }
    m_loading = true;
    m_timetable.replaceGrid(grid);
    m_model->reload();
    m_loading = false;
    saveClassTimetable();
}

void TimetableWindow::printTimetable()
{
    // The printout shows the grid and the hours as they stand: both are
    // written first.
    m_timetableGrid->finishEditing();
    saveClassTimetable();
    const TextGrid &grid = m_timetable.grid();
    QList<QStringList> lessons;
    for (int row = 1; row < grid.rowCount(); ++row) {
        QStringList days;
        for (int column = 1; column <= 7; ++column)
            days << grid.cell(row, column);
        lessons << days;
    }
    Reports::printClassTimetable(*m_windows.ndb, lessons, this);
}

void TimetableWindow::done(int result)
{
    // A cell being edited, the grid and a start hour being typed are all
    // written before the window goes.
    m_timetableGrid->finishEditing();
    saveClassTimetable();
    if (m_reportRefusal) {
        try {
            m_windows.ndb->tgodz->checkBrowseMode();
        } catch (const std::exception &error) {
            m_reportRefusal(errorMessage(error));
        }
    } else {
        guard(QStringLiteral("Nie udało się zapisać godzin lekcji."), [this] { m_windows.ndb->tgodz->checkBrowseMode(); });
    }
    QDialog::done(result);
}

void TimetableWindow::closeAtSignalledEnd(const std::function<void(const QString &)> &reportRefusal)
{
    m_reportRefusal = reportRefusal;
    const auto restore = qScopeGuard([this] { m_reportRefusal = nullptr; });
    close();
}

} // namespace Ferolin
