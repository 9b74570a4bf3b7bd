/*
 * Lays out the meetings page over tposiedz through DataSource13. A grid of meetings sits on top,
 * two memos below it are edited in place and stored by an InPlaceEditing, and a bar of buttons
 * sits underneath. Every button handler first has the memos' pending text stored and only then
 * opens the dialog or deletes, so a failed store throws before anything else happens. The memos
 * are made read-only whenever the dataset is inactive or empty, and this is re-checked after each
 * reset, insert or removal of rows.
 */
#include "meetingspage.h"

#include "buttonbar.h"
#include "datagrid.h"
#include "dataedits.h"
#include "datamodule.h"
#include "emptylist.h"
#include "inplaceediting.h"
#include "meetingdialog.h"
#include "questions.h"
#include "windows.h"
#include "sheetexport.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

namespace {
// The fixed height of each memo, in pixels.
constexpr int memoHeight = 130;
} // namespace

MeetingsPage::MeetingsPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
    , m_editing(new InPlaceEditing(windows, windows.ndb->tposiedz, this))
{
    setObjectName(QStringLiteral("AdvOfficePager52"));
    DataSource *source = windows.ndb->DataSource13;

    m_meetingGrid = new DataGrid(this);
    offerSaveAsSheet(m_meetingGrid, QStringLiteral("posiedzenia"));
    m_meetingGrid->setObjectName(QStringLiteral("DBAdvGrid11"));
    m_meetingGrid->setDataSource(source);
    m_meetingGrid->addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 150, Qt::AlignHCenter);
    m_meetingGrid->addColumn(QStringLiteral("ZAGADNIENIA"), QStringLiteral("Zagadnienia"), 0, Qt::AlignHCenter);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    layout->addWidget(m_meetingGrid, 1);

    // Each memo is watched by m_editing, so leaving it stores its text. The memo is added under an
    // 8-pixel gap and its caption strip, which is its buddy label.
    const auto addMemo = [&](const QString &caption, const QString &column, const QString &name) {
        auto *label = new QLabel(caption, this);
        label->setProperty("role", QStringLiteral("captionStrip"));
        auto *memo = new DataMemo(source, column, this);
        memo->setObjectName(name);
        memo->setWordWrap(false);
        memo->setFixedHeight(memoHeight);
        label->setBuddy(memo);
        m_editing->watch(memo);
        layout->addSpacing(8);
        layout->addWidget(label);
        layout->addWidget(memo);
        return memo;
    };
    m_motionsMemo = addMemo(QStringLiteral("  Wnioski"), QStringLiteral("WNIOSKI"), QStringLiteral("DBAdvMemo9"));
    m_resolutionsMemo = addMemo(QStringLiteral("  Uchwały"), QStringLiteral("UCHWALY"), QStringLiteral("DBAdvMemo8"));

    m_addButton = makeButton(QStringLiteral("AdvGlowButton34"), QStringLiteral("Dodaj posiedzenie"), this);
    m_editButton = makeButton(QStringLiteral("AdvGlowButton35"), QStringLiteral("Edytuj "), this);
    m_deleteButton = makeButton(QStringLiteral("AdvGlowButton36"), QStringLiteral("Usuń posiedzenie"), this);
    connectGuarded(m_addButton, this, &MeetingsPage::addMeeting, QStringLiteral("Nie udało się dodać posiedzenia."));
    connectGuarded(m_editButton, this, &MeetingsPage::editMeeting, QStringLiteral("Nie udało się edytować posiedzenia."));
    connectGuarded(m_deleteButton, this, &MeetingsPage::deleteMeeting, QStringLiteral("Nie udało się usunąć posiedzenia."));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(layout, 1);
    page->addWidget(makeButtonBar({m_addButton, m_editButton, m_deleteButton}, this));

    // Typing with no meeting would start one without date or agenda.
    connect(source, &DataSource::rowsReset, this, &MeetingsPage::updateMemosEditable);
    connect(source, &DataSource::rowInserted, this, &MeetingsPage::updateMemosEditable);
    connect(source, &DataSource::rowRemoved, this, &MeetingsPage::updateMemosEditable);
    // Called once here so the memos start in the right state before any signal arrives.
    updateMemosEditable();
}

void MeetingsPage::updateMemosEditable()
{
    const DataSet *tposiedz = m_windows.ndb->tposiedz;
    // Read-only while the dataset is closed or has no meeting.
    const bool readOnly = !tposiedz->isActive() || tposiedz->isEmpty();
    for (DataMemo *memo : {m_motionsMemo, m_resolutionsMemo})
        memo->setReadOnlyShown(readOnly);
}

void MeetingsPage::addMeeting()
{
    // Motions typed for the meeting shown are stored before a new one starts.
    m_editing->settle();
    DataSet *tposiedz = m_windows.ndb->tposiedz;
    // The new record's DATA defaults to the current minute with the seconds dropped. For example,
    // a local time of 14:37:52 becomes 14:37:00, tagged UTC so the reading is stored unshifted.
    tposiedz->insert();
    // Date-times are kept as wall-clock readings; the picker shows minutes.
    const QDateTime now = QDateTime::currentDateTime();
    tposiedz->setValue(QStringLiteral("DATA"), QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC));
    m_windows.posiedz->exec();
}

void MeetingsPage::editMeeting()
{
    // "Anuluj" in the dialog drops what is pending in the record, motions
    // typed on the page included: they are stored first.
    m_editing->settle();
    // When the list is empty and the check refuses, the dialog is not opened.
    if (refusedOnEmptyList(m_windows.ndb->tposiedz, ListAction::Edit))
        return;
    m_windows.posiedz->exec();
}

void MeetingsPage::deleteMeeting()
{
    // A store that fails throws here, so the delete question is never asked.
    m_editing->settle();
    m_windows.confirmAndDelete(Questions::deleteMeeting, m_windows.ndb->tposiedz);
}

} // namespace Ferolin
