#include "diarypage.h"

#include "windows.h"
#include "buttonbar.h"
#include "dataedits.h"
#include "dateformat.h"
#include "datagrid.h"
#include "datamodule.h"
#include "dberror.h"
#include "errorbox.h"
#include "notedialog.h"
#include "questions.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QWindow>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

const QString dayNotes = QStringLiteral("select * from org where data=:nazwa");
const QString allNotes = QStringLiteral("select * from org "); // the trailing blank is part of it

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
{
    setObjectName(QStringLiteral("AdvSmoothTabPager11"));
    DataModule &ndb = *windows.ndb;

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
    const auto showDay = [this] { guard([this] { showDayNotes(); }); };
    connect(m_calendar, &QCalendarWidget::clicked, this, showDay);
    connect(m_calendar, &QCalendarWidget::activated, this, showDay);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &DiaryPage::followShownMonth);

    m_notesBar = new QWidget(this);
    m_notesBar->setObjectName(QStringLiteral("notesBar"));
    m_notesBar->setProperty("role", QStringLiteral("buttonBar"));
    m_notesBar->setFixedHeight(82);
    m_notesHeading = makeHeading(QStringLiteral("AdvSmoothLabel36"), QStringLiteral("Notatki"), m_notesBar);
    m_addNoteButton = makeButton(QStringLiteral("AdvGlowButton7"), QStringLiteral("Dodaj notatkę"), m_notesBar);
    m_editNoteButton = makeButton(QStringLiteral("AdvGlowButton9"), QStringLiteral("Edytuj notatkę"), m_notesBar);
    m_deleteNoteButton = makeButton(QStringLiteral("AdvGlowButton8"), QStringLiteral("Usuń notatkę"), m_notesBar);
    m_showAllButton = makeButton(QStringLiteral("AdvGlowButton22"), QStringLiteral("Pokaż wszystkie"), m_notesBar);
    connectGuarded(m_addNoteButton, this, &DiaryPage::addNote);
    connectGuarded(m_editNoteButton, this, &DiaryPage::editNote);
    connectGuarded(m_deleteNoteButton, this, &DiaryPage::deleteNote);
    connectGuarded(m_showAllButton, this, &DiaryPage::showAllNotes);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton *button : {m_addNoteButton, m_editNoteButton, m_deleteNoteButton, m_showAllButton})
        buttons->addWidget(button);
    auto *leftSide = new QVBoxLayout;
    leftSide->setSpacing(6);
    leftSide->addWidget(m_notesHeading);
    leftSide->addLayout(buttons);
    m_notesBarLayout = new QHBoxLayout(m_notesBar);
    m_notesBarLayout->setContentsMargins(10, 6, 10, 10);
    m_notesBarLayout->addLayout(leftSide);
    m_notesBarLayout->addStretch();

    m_notesGrid = new DataGrid(this);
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
    // With no note in the list there is nothing to describe: a text typed
    // there would start a note without a key, which can never be stored.
    connect(ndb.DataSource3, &DataSource::rowsReset, this, &DiaryPage::updateMemoAccess);
    connect(ndb.DataSource3, &DataSource::currentChanged, this, &DiaryPage::updateMemoAccess);
    // Nor is it typed into while the note dialog edits the same note: the
    // dialog's "Ok" would write over the one or the other.
    connect(ndb.DataSource4, &DataSource::stateChanged, this, &DiaryPage::updateMemoAccess);
    updateMemoAccess();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_calendar);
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
    guard([this] { showDayNotes(); });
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
    const bool readOnly = m_windows.ndb->qorg->currentRow() < 0 || isEditedInDialog();
    if (m_detailsMemo->isReadOnly() == readOnly)
        return;
    m_detailsMemo->setReadOnly(readOnly);
    // The style sheet shows the state; it reads the property only when
    // polishing.
    m_detailsMemo->style()->unpolish(m_detailsMemo);
    m_detailsMemo->style()->polish(m_detailsMemo);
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
    m_notesHeading->setText(QStringLiteral("Notatki z dnia ") + calendarDateText());
}

void DiaryPage::showAllNotes()
{
    requeryNotes({allNotes});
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
    dialog->dayPicker()->setDate(calendarDate());
    dialog->setTitle(QStringLiteral("Notatka na dzień ") + calendarDateText());
    dialog->exec();
}

void DiaryPage::editNote()
{
    if (bringOpenEditDialogForward())
        return;
    DataModule &ndb = *m_windows.ndb;
    NoteDialog *dialog = m_windows.Tnotatka;
    dialog->setTitle(QStringLiteral("Edycja notatki na dzień ") + calendarDateText());

    // What was typed into the details memo belongs to the note too: stored
    // first, so that the dialog shows it.
    ndb.qorg->checkBrowseMode();

    // The dialog works on the note's own row in torg, read afresh, so that it
    // shows the stored values and stays on this note whatever the list does
    // while the dialog is open.
    DataSet *torg = ndb.torg;
    torg->close();
    torg->open();
    if (ndb.qorg->currentRow() < 0) {
        // An empty list: the edit starts a new note.
        torg->insert();
    } else {
        if (torg->locate(QStringLiteral("ID"), ndb.qorg->value(QStringLiteral("ID"))) < 0)
            throw DbError(QStringLiteral("Notatka nie istnieje już w bazie danych"));
        torg->edit();
    }

    // Not modal: the main window stays usable beside it, but the dialog
    // stays above it, so that a click on the main window does not hide it.
    dialog->winId();
    if (QWidget *main = m_windows.mainWindow) {
        main->winId();
        dialog->windowHandle()->setTransientParent(main->windowHandle());
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void DiaryPage::deleteNote()
{
    m_windows.confirmAndDelete(Questions::deleteNote, m_windows.ndb->qorg);
    // Whatever the answer; a failed delete has stopped before this.
    showDayNotes();
}

} // namespace Ferolin
