#include "employeedialog.h"

#include "dataedits.h"
#include "datamodule.h"
#include "recordform.h"

#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace Ferolin {

namespace {

struct NotesPage
{
    const char *caption;
    const char *column;
};

constexpr NotesPage notesPages[] = {
    {"Zakres zadań", "zakres"},
    {"Zadania zlecone", "zadania"},
    {"Urlopy", "urlopy"},
    {"Nagrody", "nagrody"},
    {"Wnioski z obserwacji", "wnioski"},
    {"Notatki", "notatki"},
};

// A page of notes shows at least these lines, and these when the screen has
// room.
constexpr int leastNoteLines = 6;
constexpr int preferredNoteLines = 14;

} // namespace

EmployeeDialog::EmployeeDialog(DataModule &ndb)
    : RecordDialog(QStringLiteral("pracow"), QStringLiteral(" Pracownicy"), ndb.qpracow, Confirming::ApplyUpdates,
                   Cancelling::CancelUpdates)
{
    setSaveFailure(QStringLiteral("Nie udało się zapisać pracownika."));
    DataSource *source = ndb.DataSource9;
    RecordForm form(body(), 2);
    const auto text = [&](const QString &caption, const char *column, int row, int cell, int span = 1) {
        form.add(caption, source, QString::fromLatin1(column), row, cell, span);
    };
    const auto date = [&](const QString &caption, const char *column, int row, int cell) {
        form.addDate(caption, source, QString::fromLatin1(column), row, cell);
    };
    text(QStringLiteral("Nazwisko"), "nazwisko", 0, 0);
    text(QStringLiteral("Imię"), "imie", 0, 1);
    text(QStringLiteral("Adres"), "adres", 1, 0, 2);
    text(QStringLiteral("Telefon"), "telefon", 2, 0);
    text(QStringLiteral("Email"), "email", 2, 1);
    date(QStringLiteral("Zatrudniony  od"), "zatrudnionyod", 3, 0);
    date(QStringLiteral("Zatrudniony  do"), "zatrudnionydo", 3, 1);
    text(QStringLiteral("Zatrudniony na podstawie"), "typ", 4, 0);
    text(QStringLiteral("Wychowawca"), "wychowawca", 4, 1);
    // The list shows the position, so the dialog lets it be typed too.
    text(QStringLiteral("Stanowisko"), "stanowisko", 5, 0);

    m_notesPager = new QTabWidget(body());
    m_notesPager->setObjectName(QStringLiteral("AdvOfficePager6"));
    m_notesPager->setDocumentMode(true);
    m_notesPager->tabBar()->setProperty("role", QStringLiteral("officeTabs"));
    m_notesPager->tabBar()->setExpanding(false);
    for (const NotesPage &page : notesPages) {
        auto *memo = new DataMemo(source, QString::fromLatin1(page.column), m_notesPager);
        memo->setObjectName(QString::fromLatin1(page.column));
        memo->setWordWrap(false);
        // Tab moves on to the next field; a tab character is not a note.
        memo->setTabChangesFocus(true);
        m_notesPager->addTab(memo, QString::fromUtf8(page.caption));
    }
    m_notesPager->setCurrentIndex(0);
    form.layout()->addWidget(m_notesPager, 6, 0, 1, 2);
    form.layout()->setRowStretch(6, 1);

    // Wide enough for all six page tabs. The height is the layout's: a fixed
    // one would let the notes run on behind the buttons.
    setMinimumWidth(800);
}

int EmployeeDialog::memoHeight(int lines) const
{
    const auto *memo = static_cast<const DataMemo *>(m_notesPager->widget(0));
    const QMargins margins = memo->contentsMargins();
    return lines * memo->fontMetrics().lineSpacing() + int(2 * memo->document()->documentMargin())
        + margins.top() + margins.bottom();
}

void EmployeeDialog::showEvent(QShowEvent *event)
{
    // As tall as the screen allows, up to the notes' preferred lines; never
    // less than the layout needs to show every control whole.
    for (int page = 0; page < m_notesPager->count(); ++page)
        m_notesPager->widget(page)->setMinimumHeight(memoHeight(leastNoteLines));
    const int least = minimumSizeHint().height();
    int height = least + memoHeight(preferredNoteLines) - memoHeight(leastNoteLines);
    if (const QScreen *shown = screen())
        height = std::min(height, shown->availableGeometry().height());
    resize(width(), std::max(height, least));
    RecordDialog::showEvent(event);
}

} // namespace Ferolin
