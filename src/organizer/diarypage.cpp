#include "diarypage.h"

#include "application.h"
#include "buttonbar.h"
#include "dataedits.h"
#include "datagrid.h"
#include "datamodule.h"
#include "dberror.h"
#include "errorbox.h"
#include "mainwindow.h"
#include "notedialog.h"
#include "questions.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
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

DiaryPage::DiaryPage(Application &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("AdvSmoothTabPager11"));
    DataModule &ndb = *app.ndb;

    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setFixedHeight(160);
    // Month and day names in Polish, the week from Monday, whatever the
    // system's language.
    MonthCalendar1->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthCalendar1->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // A click picks the day even when it is the day already chosen; Enter
    // does the same from the keyboard.
    const auto showDay = [this] { guard([this] { ShowDayNotes(); }); };
    connect(MonthCalendar1, &QCalendarWidget::clicked, this, showDay);
    connect(MonthCalendar1, &QCalendarWidget::activated, this, showDay);

    notesBar = new QWidget(this);
    notesBar->setObjectName(QStringLiteral("notesBar"));
    notesBar->setProperty("role", QStringLiteral("buttonBar"));
    notesBar->setFixedHeight(82);
    AdvSmoothLabel36 = makeHeading(QStringLiteral("AdvSmoothLabel36"), QStringLiteral("Notatki"), notesBar);
    AdvGlowButton7 = makeButton(QStringLiteral("AdvGlowButton7"), QStringLiteral("Dodaj notatkę"), notesBar);
    AdvGlowButton9 = makeButton(QStringLiteral("AdvGlowButton9"), QStringLiteral("Edytuj notatkę"), notesBar);
    AdvGlowButton8 = makeButton(QStringLiteral("AdvGlowButton8"), QStringLiteral("Usuń notatkę"), notesBar);
    AdvGlowButton22 = makeButton(QStringLiteral("AdvGlowButton22"), QStringLiteral("Pokaż wszystkie"), notesBar);
    connectGuarded(AdvGlowButton7, this, &DiaryPage::addNote);
    connectGuarded(AdvGlowButton9, this, &DiaryPage::editNote);
    connectGuarded(AdvGlowButton8, this, &DiaryPage::deleteNote);
    connectGuarded(AdvGlowButton22, this, &DiaryPage::showAllNotes);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton *button : {AdvGlowButton7, AdvGlowButton9, AdvGlowButton8, AdvGlowButton22})
        buttons->addWidget(button);
    auto *leftSide = new QVBoxLayout;
    leftSide->setSpacing(6);
    leftSide->addWidget(AdvSmoothLabel36);
    leftSide->addLayout(buttons);
    m_notesBarLayout = new QHBoxLayout(notesBar);
    m_notesBarLayout->setContentsMargins(10, 6, 10, 10);
    m_notesBarLayout->addLayout(leftSide);
    m_notesBarLayout->addStretch();

    DBAdvGrid3 = new DataGrid(this);
    DBAdvGrid3->setObjectName(QStringLiteral("DBAdvGrid3"));
    DBAdvGrid3->setFixedHeight(155);
    DBAdvGrid3->setDataSource(ndb.DataSource3);
    DBAdvGrid3->addColumn(QStringLiteral("tytul"), QStringLiteral("Notatki"), 0, Qt::AlignHCenter);

    detailsBar = new QWidget(this);
    detailsBar->setObjectName(QStringLiteral("detailsBar"));
    detailsBar->setProperty("role", QStringLiteral("buttonBar"));
    detailsBar->setFixedHeight(28);
    detailsLabel = makeHeading(QStringLiteral("detailsLabel"), QStringLiteral("Szczegóły"), detailsBar);
    auto *details = new QHBoxLayout(detailsBar);
    details->setContentsMargins(10, 0, 10, 0);
    details->addWidget(detailsLabel);

    DBAdvMemo1 = new DataMemo(ndb.DataSource3, QStringLiteral("OPIS"), this);
    DBAdvMemo1->setObjectName(QStringLiteral("DBAdvMemo1"));
    // With no note in the list there is nothing to describe: a text typed
    // there would start a note without a key, which can never be stored.
    connect(ndb.DataSource3, &DataSource::rowsReset, this, &DiaryPage::updateMemoAccess);
    connect(ndb.DataSource3, &DataSource::currentChanged, this, &DiaryPage::updateMemoAccess);
    updateMemoAccess();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MonthCalendar1);
    layout->addWidget(notesBar);
    layout->addWidget(DBAdvGrid3);
    layout->addWidget(detailsBar);
    layout->addWidget(DBAdvMemo1, 1);
}

void DiaryPage::setHelpButton(QPushButton *button)
{
    button->setParent(notesBar);
    m_notesBarLayout->addWidget(button, 0, Qt::AlignBottom);
}

QDate DiaryPage::calendarDate() const
{
    return MonthCalendar1->selectedDate();
}

QString DiaryPage::calendarDateText() const
{
    return QLocale().toString(calendarDate(), QLocale::ShortFormat);
}

void DiaryPage::updateMemoAccess()
{
    DBAdvMemo1->setReadOnly(m_app.ndb->qorg->currentRow() < 0);
}

void DiaryPage::requeryNotes(const QStringList &lines, const QDate &day)
{
    DataSet *qorg = m_app.ndb->qorg;
    // A text typed into the details memo is stored before the list is read
    // again; when it cannot be, the list stays and so does the text.
    qorg->checkBrowseMode();
    if (day.isValid())
        qorg->requery(lines, {{QStringLiteral("nazwa"), day}});
    else
        qorg->requery(lines);
}

void DiaryPage::ShowDayNotes()
{
    requeryNotes({dayNotes}, calendarDate());
    AdvSmoothLabel36->setText(QStringLiteral("Notatki z dnia ") + calendarDateText());
}

void DiaryPage::showAllNotes()
{
    requeryNotes({allNotes});
    AdvSmoothLabel36->setText(QStringLiteral("Notatki z wszystkich dni"));
}

bool DiaryPage::bringOpenEditDialogForward() const
{
    NoteDialog *dialog = m_app.Tnotatka;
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
    NoteDialog *dialog = m_app.Tnotatka;
    m_app.ndb->torg->insert();
    dialog->AdvSmoothDatePicker1->setDate(calendarDate());
    dialog->setTitle(QStringLiteral("Notatka na dzień ") + calendarDateText());
    dialog->exec();
}

void DiaryPage::editNote()
{
    if (bringOpenEditDialogForward())
        return;
    DataModule &ndb = *m_app.ndb;
    NoteDialog *dialog = m_app.Tnotatka;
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

    // Not modal: the main window stays usable beside it.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void DiaryPage::deleteNote()
{
    m_app.Form1->ConfirmAndDelete(Questions::deleteNote, m_app.ndb->qorg);
    // Whatever the answer; a failed delete has stopped before this.
    ShowDayNotes();
}

} // namespace Ferolin
