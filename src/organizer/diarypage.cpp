#include "diarypage.h"

#include "buttonbar.h"
#include "dataedits.h"
#include "datagrid.h"
#include "datamodule.h"
#include "dateformat.h"
#include "dberror.h"
#include "duepanel.h"
#include "emptylist.h"
#include "errorbox.h"
#include "heldrows.h"
#include "notedialog.h"
#include "notesearch.h"
#include "questions.h"
#include "servercall.h"
#include "settingsfile.h"
#include "sheetexport.h"
#include "textfold.h"
#include "windows.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTextCharFormat>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

const QString dayNotes = QStringLiteral("select * from org where data=:nazwa");
const QString allNotes = QStringLiteral("select * from org "); // the trailing blank is part of it

// How long typing must pause before the notes are searched when every note
// must be read first: a read per keystroke would queue reads that are stale
// before they run. A search over the notes held (the few the program wrote
// since read again by their keys) costs less than a frame: it runs on every
// key.
constexpr int searchPause = 250;
constexpr int maxSearchWords = 8;
// The list's statement for the notes found (sent only when the list is read
// again) names them by their keys, in lists the engine takes (it takes at
// most 1,500 values in one list); past the most one statement binds, it
// names the words instead.
constexpr int keysInList = 1000;
constexpr int maxKeysRead = 4000;
const QString dueShownKey = QStringLiteral("terminarz/najblizszeTerminyWidoczne");

QLabel *makeHeading(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("role", QStringLiteral("pageHeading"));
    return label;
}

} // namespace

DiaryPage::DiaryPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
    , m_heldNotes(windows.ndb->ZConnection1)
{
    setObjectName(QStringLiteral("AdvSmoothTabPager11"));
    DataModule &ndb = *windows.ndb;

    // The notes held for the search: a note written here (the list's memo,
    // the note dialog) is read again, alone, at the next search; a note
    // deleted or a new one dropped (known by no key any more), the list
    // closed (a backup restored), or a note written by another computer:
    // all are read again. The list reading every note hands them over.
    for (DataSet *notes : {ndb.qorg, ndb.torg}) {
        connect(notes, &DataSet::rowChanged, this, [this, notes](int row) {
            if (row >= 0)
                m_heldNotes.noteChanged(notes->valueAt(row, notes->columnIndex(QStringLiteral("ID"))));
        });
        connect(notes, &DataSet::rowRemoved, this, [this] { m_heldNotes.forget(); });
    }
    connect(ndb.qorg, &DataSet::stateChanged, this, [this](DataSet::State state) {
        if (state == DataSet::State::Inactive)
            m_heldNotes.forget();
    });
    connect(ndb.qorg, &DataSet::rowsReset, this, &DiaryPage::holdNotesOfList);
    connect(ndb.changeNotifier(), &ChangeNotifier::tableChanged, this,
            [this](Connection *connection, const QString &table) {
                if (connection != m_windows.ndb->ZConnection1 || table != QStringLiteral("ORG"))
                    return;
                m_heldNotes.forget();
                // The notes found are named by their keys: a note another
                // computer wrote is found by searching again.
                if (m_searching && !m_windows.ndb->qorg->hasPendingAround())
                    guard(QStringLiteral("Nie udało się wyszukać notatek."), [this] { searchAgain(); });
            });

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("MonthCalendar1"));
    m_calendar->setFixedHeight(160);
    // Month and day names in Polish, the week from Monday, whatever the
    // system's language.
    m_calendar->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // A click picks the day even when it is the day already chosen; Enter
    // does the same from the keyboard.
    const auto showDay = [this] { guard(QStringLiteral("Nie udało się odczytać notatek dnia."), [this] { showDayNotes(); }); };
    connect(m_calendar, &QCalendarWidget::clicked, this, showDay);
    connect(m_calendar, &QCalendarWidget::activated, this, showDay);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &DiaryPage::shownMonthChanged);

    m_notesBar = new QWidget(this);
    m_notesBar->setObjectName(QStringLiteral("notesBar"));
    m_notesBar->setProperty("role", QStringLiteral("buttonBar"));
    m_notesBar->setFixedHeight(82);
    m_notesHeading = makeHeading(QStringLiteral("AdvSmoothLabel36"), QStringLiteral("Notatki"), m_notesBar);
    m_addNoteButton = makeButton(QStringLiteral("AdvGlowButton7"), QStringLiteral("Dodaj notatkę"), m_notesBar);
    m_editNoteButton = makeButton(QStringLiteral("AdvGlowButton9"), QStringLiteral("Edytuj notatkę"), m_notesBar);
    m_deleteNoteButton = makeButton(QStringLiteral("AdvGlowButton8"), QStringLiteral("Usuń notatkę"), m_notesBar);
    m_showAllButton = makeButton(QStringLiteral("AdvGlowButton22"), QStringLiteral("Pokaż wszystkie"), m_notesBar);
    connectGuarded(m_addNoteButton, this, &DiaryPage::addNote, QStringLiteral("Nie udało się dodać notatki."));
    connectGuarded(m_editNoteButton, this, &DiaryPage::editNote, QStringLiteral("Nie udało się edytować notatki."));
    connectGuarded(m_deleteNoteButton, this, &DiaryPage::deleteNote, QStringLiteral("Nie udało się usunąć notatki."));
    connectGuarded(m_showAllButton, this, &DiaryPage::showAllNotes, QStringLiteral("Nie udało się pokazać wszystkich notatek."));

    m_searchEdit = new QLineEdit(m_notesBar);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Szukaj w notatkach"));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchEdit->setMinimumWidth(260);
    m_searchEdit->installEventFilter(this);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &DiaryPage::searchTextChanged);
    // Typed just before a save that waits for the server: searched after it.
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        ServerCall::whenFree(this, [this] {
            guard(QStringLiteral("Nie udało się wyszukać notatek."), [this] { searchNotes(m_searchEdit->text()); });
        });
    });

    m_dueButton = makeButton(QStringLiteral("dueButton"), QStringLiteral("Najbliższe terminy"), m_notesBar);
    m_dueButton->setCheckable(true);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton *button : {m_addNoteButton, m_editNoteButton, m_deleteNoteButton, m_showAllButton})
        buttons->addWidget(button);
    buttons->addSpacing(16);
    buttons->addWidget(m_searchEdit);
    buttons->addSpacing(16);
    buttons->addWidget(m_dueButton);
    auto *leftSide = new QVBoxLayout;
    leftSide->setSpacing(6);
    leftSide->addWidget(m_notesHeading);
    leftSide->addLayout(buttons);
    m_notesBarLayout = new QHBoxLayout(m_notesBar);
    m_notesBarLayout->setContentsMargins(10, 6, 10, 10);
    m_notesBarLayout->addLayout(leftSide);
    m_notesBarLayout->addStretch();

    m_notesGrid = new DataGrid(this);
    offerSaveAsSheet(m_notesGrid, QStringLiteral("notatki"));
    m_notesGrid->setObjectName(QStringLiteral("DBAdvGrid3"));
    m_notesGrid->setFixedHeight(155);
    m_notesGrid->setDataSource(ndb.DataSource3);
    m_notesGrid->addColumn(QStringLiteral("tytul"), QStringLiteral("Notatki"), 0, Qt::AlignHCenter);

    m_detailsBar = new QWidget(this);
    m_detailsBar->setObjectName(QStringLiteral("detailsBar"));
    m_detailsBar->setProperty("role", QStringLiteral("buttonBar"));
    m_detailsBar->setFixedHeight(28);
    m_detailsLabel = makeHeading(QStringLiteral("detailsLabel"), QStringLiteral("Szczegóły"), m_detailsBar);
    auto *details = new QHBoxLayout(m_detailsBar);
    details->setContentsMargins(10, 0, 10, 0);
    details->addWidget(m_detailsLabel);

    m_detailsMemo = new DataMemo(ndb.DataSource3, QStringLiteral("OPIS"), this);
    m_detailsMemo->setObjectName(QStringLiteral("DBAdvMemo1"));
    m_detailsMemo->setEscapeDropsChanges(true);
    // With no note in the list there is nothing to describe: a text typed
    // there would start a note without a key, which can never be stored.
    connect(ndb.DataSource3, &DataSource::rowsReset, this, &DiaryPage::updateMemoAccess);
    connect(ndb.DataSource3, &DataSource::currentChanged, this, &DiaryPage::updateMemoAccess);
    // Nor is it typed into while the note dialog edits the same note: the
    // dialog's "Ok" would write over the one or the other.
    connect(ndb.DataSource4, &DataSource::stateChanged, this, &DiaryPage::updateMemoAccess);
    updateMemoAccess();
    // A found note shows its day in the calendar.
    connect(ndb.DataSource3, &DataSource::currentChanged, this, &DiaryPage::followFoundNote);

    m_duePanel = new DuePanel(this);
    m_duePanel->setFixedSize(440, 160); // beside the calendar, as high
    connect(m_duePanel, &DuePanel::itemOpened, this,
            [this](const DueItem &item) { guard(QStringLiteral("Nie udało się otworzyć wybranego terminu."), [&] { openDueItem(item); }); });
    const bool dueShown = QSettings(settingsFile(), QSettings::IniFormat).value(dueShownKey, true).toBool();
    m_dueButton->setChecked(dueShown);
    m_duePanel->setVisible(dueShown);
    connect(m_dueButton, &QPushButton::toggled, this, &DiaryPage::setDuePanelShown);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(m_calendar, 1);
    top->addWidget(m_duePanel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(m_notesBar);
    layout->addWidget(m_notesGrid);
    layout->addWidget(m_detailsBar);
    layout->addWidget(m_detailsMemo, 1);
}

void DiaryPage::setHelpButton(QPushButton *button)
{
    button->setParent(m_notesBar);
    m_notesBarLayout->addWidget(button, 0, Qt::AlignBottom);
}

void DiaryPage::setCalendarDate(const QDate &day)
{
    m_calendar->setSelectedDate(day);
    // What start-up shows in the calendar; a failure here is shown and
    // start-up goes on. The due list follows when the page is shown.
    guard(QStringLiteral("Nie udało się zaznaczyć dni z notatkami."), [this] { markDaysWithNotes(); });
}

void DiaryPage::shownMonthChanged(int year, int month)
{
    followShownMonth(year, month);
    guard(QStringLiteral("Nie udało się zaznaczyć dni z notatkami."), [this] { markDaysWithNotes(); });
}

void DiaryPage::markDaysWithNotes()
{
    DataModule &ndb = *m_windows.ndb;
    if (!ndb.ZConnection1->isConnected())
        return;
    const QDate first(m_calendar->yearShown(), m_calendar->monthShown(), 1);
    QSet<QDate> marked;
    ndb.ZConnection1->run(QStringLiteral("select distinct data from org where data between ? and ?"),
                          {first, first.addDays(first.daysInMonth() - 1)}, [&](QSqlQuery &query) {
                              while (query.next())
                                  marked.insert(query.value(0).toDate());
                          });
    const QDate today = QDate::currentDate();
    // Today keeps its own mark, underlined, with notes or without.
    const auto formatOf = [&](const QDate &day, bool hasNotes) {
        QTextCharFormat format;
        if (hasNotes)
            format.setFontWeight(QFont::Bold);
        if (day == today)
            format.setFontUnderline(true);
        return format;
    };
    for (const QDate &day : std::as_const(m_markedDays)) {
        if (!marked.contains(day))
            m_calendar->setDateTextFormat(day, formatOf(day, false));
    }
    for (const QDate &day : std::as_const(marked))
        m_calendar->setDateTextFormat(day, formatOf(day, true));
    if (!marked.contains(today))
        m_calendar->setDateTextFormat(today, formatOf(today, false));
    m_markedDays = marked;
}

void DiaryPage::refreshDueItems()
{
    DataModule &ndb = *m_windows.ndb;
    if (!ndb.ZConnection1->isConnected())
        return;
    const QDate today = QDate::currentDate();
    m_duePanel->setItems(dueItems(*ndb.ZConnection1, today), today);
}

void DiaryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Contracts, renovations and loans change on other pages: what falls
    // due is read again whenever the diary comes back into view.
    guard(QStringLiteral("Nie udało się odczytać listy terminów."), [this] { refreshDueItems(); });
}

void DiaryPage::notesChanged()
{
    guard(QStringLiteral("Nie udało się zaznaczyć dni z notatkami."), [this] { markDaysWithNotes(); });
    guard(QStringLiteral("Nie udało się odczytać listy terminów."), [this] { refreshDueItems(); });
}

QString DiaryPage::settingsFile() const
{
    return m_windows.programFolder() + QStringLiteral("ferolin.ini");
}

void DiaryPage::setDuePanelShown(bool shown)
{
    m_duePanel->setVisible(shown);
    // Shown or hidden as asked even when the next start cannot remember it.
    guard(QStringLiteral("Nie udało się zapamiętać ustawienia panelu terminów."), [&] { writeSettings(settingsFile(), {{dueShownKey, shown}}); });
}

void DiaryPage::openDueItem(const DueItem &item)
{
    switch (item.kind) {
    case DueItem::Kind::Note:
        // The note among the notes of its day, as a click on that day and
        // then on the note would show it.
        setCalendarDate(item.day);
        showDayNotes();
        m_windows.ndb->qorg->locate(QStringLiteral("ID"), item.key);
        break;
    case DueItem::Kind::ContractEnd:
        emit employeeRequested(item.key);
        break;
    case DueItem::Kind::Renovation:
        emit renovationRequested(item.key);
        break;
    case DueItem::Kind::BooksOverdue:
    case DueItem::Kind::BooksDue:
        emit loansRequested(item.kind == DueItem::Kind::BooksOverdue);
        break;
    }
}

bool DiaryPage::eventFilter(QObject *watched, QEvent *event)
{
    // Esc in the search field returns to the day's list.
    if (watched == m_searchEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_searchEdit->text().isEmpty()) {
        m_searchEdit->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DiaryPage::searchTextChanged(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        m_searchTimer->stop();
        if (m_searching)
            guard(QStringLiteral("Nie udało się odczytać notatek dnia."), [this] { showDayNotes(); });
        return;
    }
    // Keys delivered together are searched once, as the text they leave.
    m_searchTimer->start(m_heldNotes.isHeld() ? 0 : searchPause);
}

void DiaryPage::searchNotes(const QString &text)
{
    m_searchTimer->stop();
    const QStringList words = foldedForSearch(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                  .mid(0, maxSearchWords);
    if (words.isEmpty()) {
        showDayNotes();
        return;
    }
    DataSet *qorg = m_windows.ndb->qorg;
    // A text typed into the memo is stored (and so searched) first.
    qorg->checkBrowseMode();
    QStringList conditions;
    QList<Parameter> parameters;
    HeldNotes::Found found = m_heldNotes.find(words);
    const QList<int> &keys = found.keys;
    if (keys.size() <= maxKeysRead) {
        // The notes found, by their keys.
        for (qsizetype first = 0; first < keys.size(); first += keysInList) {
            QStringList names;
            for (qsizetype i = first; i < std::min(keys.size(), first + keysInList); ++i) {
                const QString name = QStringLiteral("k%1").arg(i);
                names << QLatin1Char(':') + name;
                parameters.append({name, keys.at(i)});
            }
            conditions << QStringLiteral("id in (%1)").arg(names.join(QStringLiteral(", ")));
        }
        if (conditions.isEmpty())
            conditions << QStringLiteral("1 = 0");
        conditions = {conditions.join(QStringLiteral(" or "))};
    } else {
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString name = QStringLiteral("slowo%1").arg(i);
            conditions << NoteSearch::holdsWord(QLatin1Char(':') + name);
            parameters.append({name, words.at(i)});
        }
    }
    // The rows found are the ones held: the statement is what reading the
    // list again (another computer's change) sends.
    qorg->requeryWith({QStringLiteral("select * from org where ") + conditions.join(QStringLiteral(" and ")),
                       QStringLiteral("order by data desc, id desc")},
                      parameters, std::move(found.rows));
    if (!m_searching) {
        m_searching = true;
        setSearchColumns(true);
    }
    const int count = qorg->recordCount();
    m_notesHeading->setText(count == 0 ? QStringLiteral("Nie znaleziono notatek")
                                       : QStringLiteral("Znalezione notatki: %1").arg(count));
    followFoundNote();
}

void DiaryPage::holdNotesOfList()
{
    // Every note, just read: the search needs no reading of its own.
    const DataSet *qorg = m_windows.ndb->qorg;
    if (qorg->state() != DataSet::State::Browse || qorg->selectStatement().trimmed() != QStringLiteral("select * from org"))
        return;
    const HeldRows &rows = qorg->heldRows();
    m_heldNotes.take(rows.columns(), rows.types(), rows.storedRows(), qorg->canModify());
}

void DiaryPage::searchAgain()
{
    DataSet *qorg = m_windows.ndb->qorg;
    const QVariant current = qorg->currentRow() >= 0 ? qorg->value(QStringLiteral("ID")) : QVariant();
    searchNotes(m_searchEdit->text());
    if (!current.isNull())
        qorg->locate(QStringLiteral("ID"), current);
}

void DiaryPage::followFoundNote()
{
    if (!m_searching)
        return;
    const DataSet *qorg = m_windows.ndb->qorg;
    if (qorg->currentRow() < 0)
        return;
    const QDate day = qorg->value(QStringLiteral("data")).toDate();
    if (day.isValid() && day != calendarDate())
        m_calendar->setSelectedDate(day);
}

void DiaryPage::leaveSearch()
{
    if (!m_searching)
        return;
    m_searching = false;
    m_searchTimer->stop();
    const QSignalBlocker quiet(m_searchEdit);
    m_searchEdit->clear();
    setSearchColumns(false);
}

void DiaryPage::setSearchColumns(bool searching)
{
    m_notesGrid->clearColumns();
    if (searching)
        m_notesGrid->addColumn(QStringLiteral("data"), QStringLiteral("Dzień"), 110, Qt::AlignHCenter);
    m_notesGrid->addColumn(QStringLiteral("tytul"), QStringLiteral("Notatki"), 0, Qt::AlignHCenter);
}

void DiaryPage::followShownMonth(int year, int month)
{
    // Another month shown by its arrows or menus: the chosen day moves to the
    // same day of that month (the last one, for a shorter month) and the
    // list follows, as after a click. Choosing a day of another month shows
    // that month already holding the day, and nothing more happens here.
    const QDate chosen = calendarDate();
    if (chosen.year() == year && chosen.month() == month)
        return;
    const int days = QDate(year, month, 1).daysInMonth();
    m_calendar->setSelectedDate(QDate(year, month, std::min(chosen.day(), days)));
    guard(QStringLiteral("Nie udało się odczytać notatek dnia."), [this] { showDayNotes(); });
}

QDate DiaryPage::calendarDate() const
{
    return m_calendar->selectedDate();
}

QString DiaryPage::calendarDateText() const
{
    return dateText(calendarDate());
}

bool DiaryPage::isEditedInDialog() const
{
    const DataModule &ndb = *m_windows.ndb;
    if (ndb.torg->state() != DataSet::State::Edit || ndb.qorg->currentRow() < 0)
        return false;
    const QVariant edited = ndb.torg->value(QStringLiteral("ID"));
    return !edited.isNull() && edited == ndb.qorg->value(QStringLiteral("ID"));
}

void DiaryPage::updateMemoAccess()
{
    m_detailsMemo->setReadOnlyShown(m_windows.ndb->qorg->currentRow() < 0 || isEditedInDialog());
}

void DiaryPage::requeryNotes(const QStringList &lines, const QDate &day)
{
    DataSet *qorg = m_windows.ndb->qorg;
    // A text typed into the details memo is stored before the list is read
    // again; when it cannot be, the list stays and so does the text.
    qorg->checkBrowseMode();
    if (day.isValid())
        qorg->requery(lines, {{QStringLiteral("nazwa"), day}});
    else
        qorg->requery(lines);
}

void DiaryPage::showDayNotes()
{
    requeryNotes({dayNotes}, calendarDate());
    leaveSearch();
    m_notesHeading->setText(QStringLiteral("Notatki z dnia ") + calendarDateText());
}

void DiaryPage::showAllNotes()
{
    requeryNotes({allNotes});
    leaveSearch();
    m_notesHeading->setText(QStringLiteral("Notatki z wszystkich dni"));
}

bool DiaryPage::bringOpenEditDialogForward() const
{
    NoteDialog *dialog = m_windows.Tnotatka;
    if (!dialog || !dialog->isVisible())
        return false;
    // Finish or cancel that note first: another one started now would post
    // or drop it unasked.
    dialog->raise();
    dialog->activateWindow();
    QApplication::beep();
    return true;
}

void DiaryPage::addNote()
{
    if (bringOpenEditDialogForward())
        return;
    NoteDialog *dialog = m_windows.Tnotatka;
    m_windows.ndb->torg->insert();
    dialog->showDay(QStringLiteral("Notatka na dzień "), calendarDate());
    dialog->exec();
}

void DiaryPage::editNote()
{
    if (bringOpenEditDialogForward())
        return;
    DataModule &ndb = *m_windows.ndb;
    NoteDialog *dialog = m_windows.Tnotatka;

    // What was typed into the details memo belongs to the note too: stored
    // first, so that the dialog shows it.
    ndb.qorg->checkBrowseMode();
    if (refusedOnEmptyList(ndb.qorg, ListAction::Edit))
        return;

    // The dialog works on the note's own row in torg, read afresh, so that it
    // shows the stored values and stays on this note whatever the list does
    // while the dialog is open.
    DataSet *torg = ndb.torg;
    const QVariant id = ndb.qorg->value(QStringLiteral("ID"));
    // That one note read again: reading every note would keep the window
    // waiting once there are thousands.
    if (!torg->refreshRows(QStringLiteral("ID"), {id.toLongLong()})) {
        torg->close();
        torg->open();
    }
    if (torg->locate(QStringLiteral("ID"), id) < 0)
        throw DbError(QStringLiteral("Notatka nie istnieje już w bazie danych"));
    torg->edit();
    // The note's own day, which is not the calendar's when the note was
    // chosen among all days or found by a search.
    const QDate noteDay = torg->value(QStringLiteral("data")).toDate();
    dialog->showDay(QStringLiteral("Edycja notatki na dzień "), noteDay.isValid() ? noteDay : calendarDate());

    // Not modal: the main window stays usable beside it.
    m_windows.showAboveMainWindow(dialog);
}

void DiaryPage::deleteNote()
{
    if (refusedOnEmptyList(m_windows.ndb->qorg, ListAction::Delete))
        return;
    const bool deleted = m_windows.confirmAndDelete(Questions::deleteNote, m_windows.ndb->qorg);
    // Whatever the answer; a failed delete has stopped before this.
    showDayNotes();
    if (deleted)
        notesChanged();
}

} // namespace Ferolin
