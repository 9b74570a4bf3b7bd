/*
 * Runs a stocktake: starting or resuming it, taking inventory numbers typed or scanned into a
 * field, and closing it, with an optional withdrawal of the missing books and a printed record.
 * Starting, the comparison before closing, and the close itself run through runOnWorker on a
 * BackgroundWork with its own connection. Each worker function returns a hand-over, and only that
 * hand-over touches the page's state, above all m_stocktake, which is set when the stocktake opens
 * and reset when it closes. Scans go straight through m_stocktake on the page's connection.
 * showState recomputes the buttons, the status and the counts after every change.
 */
#include "stocktakepage.h"

#include "backgroundwork.h"
#include "buttonbar.h"
#include "connection.h"
#include "datamodule.h"
#include "dateformat.h"
#include "errorbox.h"
#include "librarystock.h"
#include "windows.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Ferolin {

namespace {

// The list keeps the latest scans in sight; the counts hold them all.
constexpr int shownScans = 500;
// The closing question names this many missing books; the rest are in its
// details.
constexpr int namedMissing = 30;
// Work shorter than this passes without a word.
constexpr int workingDelayMs = 300;

// With no author, only the quoted title is shown.
QString bookText(const Stocktakes::Book &book)
{
    return book.author.isEmpty() ? QStringLiteral("„%1”").arg(book.title)
                                 : QStringLiteral("%1, „%2”").arg(book.author, book.title);
}

// Problem outcomes are listed in red with a beep; Found and FoundLent are not.
bool isProblem(Stocktakes::Outcome outcome)
{
    using Stocktakes::Outcome;
    return outcome == Outcome::Unknown || outcome == Outcome::Withdrawn || outcome == Outcome::Twice;
}

} // namespace

StocktakePage::StocktakePage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("stocktakePage"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("stocktakeStatus"));
    m_start = makeButton(QStringLiteral("startStocktakeButton"), QStringLiteral("Rozpocznij skontrum"), this);
    m_close = makeButton(QStringLiteral("closeStocktakeButton"), QStringLiteral("Zakończ skontrum"), this);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("stocktakeNumber"));
    m_number->setPlaceholderText(QStringLiteral("zeskanuj lub wpisz numer i naciśnij Enter"));
    m_number->setMaxLength(500);
    auto *numberLabel = new QLabel(QStringLiteral("Numer inwentarzowy"), this);
    numberLabel->setBuddy(m_number);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("stocktakeCounts"));
    // The counts label shows its text as plain text, never as markup.
    m_counts->setTextFormat(Qt::PlainText);
    m_scans = new QListWidget(this);
    m_scans->setObjectName(QStringLiteral("stocktakeScans"));
    m_scans->setUniformItemSizes(true);
    m_closed = new QListWidget(this);
    m_closed->setObjectName(QStringLiteral("closedStocktakes"));
    m_reprint = makeButton(QStringLiteral("reprintStocktakeButton"), QStringLiteral("Drukuj protokół"), this);
    auto *closedLabel = new QLabel(QStringLiteral("Zakończone skontra"), this);
    closedLabel->setBuddy(m_closed);

    auto *bar = new QWidget(this);
    bar->setProperty("role", QStringLiteral("buttonBar"));
    auto *top = new QHBoxLayout(bar);
    top->setContentsMargins(10, 6, 10, 6);
    // The text stays hidden until the delay timer shows it, and showState hides it again.
    m_workingText = new QLabel(QStringLiteral("Porównuję skontrum z katalogiem…"), bar);
    m_workingText->setObjectName(QStringLiteral("stocktakeWorkingText"));
    m_workingText->hide();
    top->addWidget(m_status, 1);
    top->addWidget(m_workingText);
    top->addWidget(m_start);
    top->addWidget(m_close);

    auto *body = new QGridLayout;
    body->setContentsMargins(12, 10, 12, 10);
    body->addWidget(numberLabel, 0, 0);
    body->addWidget(m_number, 1, 0);
    body->addWidget(m_counts, 2, 0);
    body->addWidget(m_scans, 3, 0);
    body->setRowStretch(3, 1);
    auto *closedRow = new QHBoxLayout;
    closedRow->addWidget(closedLabel, 1);
    closedRow->addWidget(m_reprint);
    body->addLayout(closedRow, 4, 0);
    body->addWidget(m_closed, 5, 0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);

    connect(m_start, &QPushButton::clicked, this,
            [this] { guard(QStringLiteral("Nie udało się rozpocząć skontrum."), [this] { start(); }); });
    connect(m_close, &QPushButton::clicked, this,
            [this] { guard(QStringLiteral("Nie udało się zakończyć skontrum."), [this] { closeStocktake(); }); });
    connect(m_reprint, &QPushButton::clicked, this,
            [this] { guard(QStringLiteral("Nie udało się wydrukować protokołu skontrum."), [this] { reprint(); }); });
    // A double-click reprints through the same button, which prints the current item.
    connect(m_closed, &QListWidget::itemDoubleClicked, m_reprint, &QPushButton::click);
    // A scanner types the number and presses Enter, as a person would.
    connect(m_number, &QLineEdit::returnPressed, this,
            [this] { guard(QStringLiteral("Nie udało się zapisać numeru."), [this] { scan(); }); });

    m_work = new BackgroundWork(this);
    m_work->setObjectName(QStringLiteral("stocktakeWork"));
    m_workingDelay = new QTimer(this);
    m_workingDelay->setSingleShot(true);
    m_workingDelay->setInterval(workingDelayMs);
    // Work that ends within workingDelayMs never shows the text, because showState stops the timer
    // when the work is no longer running.
    connect(m_workingDelay, &QTimer::timeout, m_workingText, &QWidget::show);
    connect(m_work, &BackgroundWork::finished, this, [this] { showState(); });
    // The failure handler first restores the buttons, then reports under the headline runOnWorker
    // stored for this work.
    connect(m_work, &BackgroundWork::failed, this, [this](const QString &message) {
        showState();
        showError(m_workHeadline, message);
    });
    showState();
}

StocktakePage::~StocktakePage()
{
    // The worker's hand-over fills this page: it ends before the page does.
    m_work->stop();
}

bool StocktakePage::isWorking() const
{
    return m_work->isRunning();
}

void StocktakePage::runOnWorker(
    const QString &headline,
    std::function<std::function<void()>(Connection &db, const std::atomic_bool &stopping)> work)
{
    // The headline is kept in one field, so it belongs to the work started last.
    m_workHeadline = headline;
    // The function work returns is the hand-over that fills the page, as start's sets m_stocktake.
    m_work->start(*m_windows.ndb->ZConnection1, std::move(work));
    // Start, close and the number field are disabled so that no second action or scan begins
    // mid-work. showState enables them again when the work ends.
    m_start->setEnabled(false);
    m_close->setEnabled(false);
    m_number->setEnabled(false);
    // The timer is started only when it is not already counting and the text is not shown, so
    // back-to-back work, such as closing's comparison and then the close, keeps the first
    // countdown.
    if (!m_workingDelay->isActive() && m_workingText->isHidden())
        m_workingDelay->start();
}

QString StocktakePage::countsText(const Stocktakes::Counts &counts)
{
    return QStringLiteral("Znalezione: %1    Wypożyczone (obecne): %2    Brakujące: %3    Nieznane numery: %4    "
                          "Zeskanowane dwukrotnie: %5    (książek: %6, skanów: %7)")
        .arg(counts.found)
        .arg(counts.lent)
        .arg(counts.missing)
        .arg(counts.unknown)
        .arg(counts.twice)
        .arg(counts.books)
        .arg(counts.scans);
}

QString StocktakePage::scanText(const Stocktakes::ScanResult &result)
{
    using Stocktakes::Outcome;
    // An unknown number has no book, so the dash and the book text are left out.
    const QString book = result.book ? QStringLiteral(" – ") + bookText(*result.book) : QString();
    switch (result.outcome) {
    case Outcome::Found:
        return QStringLiteral("%1%2: jest").arg(result.typed, book);
    case Outcome::FoundLent:
        return QStringLiteral("%1%2: jest, choć zapisana jako wypożyczona").arg(result.typed, book);
    case Outcome::Unknown:
        return QStringLiteral("%1: tego numeru nie ma w katalogu").arg(result.typed);
    case Outcome::Withdrawn:
        return QStringLiteral("%1%2: książka wycofana z księgozbioru").arg(result.typed, book);
    case Outcome::Twice:
        return QStringLiteral("%1%2: ten numer już zeskanowano").arg(result.typed, book);
    // Empty yields an empty text; scan returns before it would list one.
    case Outcome::Empty:
        break;
    }
    return {};
}

QString StocktakePage::missingList(const QList<Stocktakes::Book> &missing)
{
    QStringList lines;
    for (const Stocktakes::Book &book : missing) {
        // The number is trimmed before it is listed.
        QString line = QStringLiteral("%1 – %2").arg(book.number.trimmed(), bookText(book));
        if (const QString note = Reports::stocktakeBookNote(book); !note.isEmpty())
            line += QStringLiteral(" — %1").arg(note);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString StocktakePage::closingQuestion(const QList<Stocktakes::Book> &missing, qsizetype lentDuring)
{
    // Books lent meanwhile are named apart: the librarian sees they are not
    // among those withdrawn.
    const QString lent = lentDuring > 0
                             ? QStringLiteral(" Wypożyczone w czasie skontrum (%1) nie brakują i nie zostaną wycofane.")
                                   .arg(lentDuring)
                             : QString();
    if (missing.isEmpty())
        return QStringLiteral("Zakończyć skontrum? Brakujących książek nie ma.") + lent;
    // A valid return date marks a missing book returned during the stocktake but not scanned.
    const auto returned = std::count_if(missing.cbegin(), missing.cend(),
                                        [](const Stocktakes::Book &book) { return book.returned.isValid(); });
    QString text = QStringLiteral("Zakończyć skontrum? Brakujących książek: %1. Można je od razu wycofać "
                                  "z księgozbioru jako zagubione.")
                       .arg(missing.size());
    // With 3 missing, 1 of them returned, and lentDuring at 2, the text names 3 missing, warns
    // about 1, and ends with the sentence counting 2 lent.
    if (returned > 0)
        text += QStringLiteral(" Uwaga: %1 z nich zwrócono w czasie skontrum i nie zeskanowano; mogą stać na półce.")
                    .arg(returned);
    return text + lent;
}

void StocktakePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showState();
    // Focus goes to the field so that a scanner's typing lands there.
    if (m_stocktake)
        m_number->setFocus();
}

void StocktakePage::showState()
{
    const bool open = m_stocktake.has_value();
    const bool working = isWorking();
    if (!working) {
        m_workingDelay->stop();
        m_workingText->hide();
    }
    // While a stocktake is open, the field and close button work unless work is running. The start
    // button is hidden while a stocktake is open.
    m_number->setEnabled(open && !working);
    m_close->setEnabled(open && !working);
    m_start->setEnabled(!working);
    m_start->setVisible(!open);
    if (open) {
        m_status->setText(QStringLiteral("Skontrum rozpoczęte %1").arg(dateTimeText(m_stocktake->header().started)));
        m_counts->setText(countsText(m_stocktake->counts()));
        return;
    }
    // With nothing open on the page, the database is asked for a stocktake in progress, to offer
    // resuming it. If that read is not done or fails, inProgress stays empty and the status says
    // there is none.
    m_counts->clear();
    std::optional<Stocktakes::Header> inProgress;
    Connection *db = m_windows.ndb->ZConnection1;
    if (db->isConnected())
        guard(QStringLiteral("Nie udało się odczytać skontrum."), [&] {
            inProgress = Stocktakes::inProgress(*db);
            showClosed();
        });
    if (inProgress) {
        m_status->setText(QStringLiteral("Trwa skontrum rozpoczęte %1.").arg(dateTimeText(inProgress->started)));
        m_start->setText(QStringLiteral("Wznów skontrum"));
    } else {
        m_status->setText(QStringLiteral("Nie ma rozpoczętego skontrum."));
        m_start->setText(QStringLiteral("Rozpocznij skontrum"));
    }
}

void StocktakePage::start()
{
    // The time is taken before the work is handed over and passed to openOrStart as the start
    // time.
    const QDateTime now = QDateTime::currentDateTime();
    runOnWorker(QStringLiteral("Nie udało się rozpocząć skontrum."),
                [this, now](Connection &db, const std::atomic_bool &) -> std::function<void()> {
                    bool resumed = false;
                    // openOrStart sets resumed through the pointer, and the hand-over carries it
                    // with the stocktake.
                    auto opened = std::make_shared<Stocktakes::Stocktake>(
                        Stocktakes::Stocktake::openOrStart(db, now, &resumed));
                    return [this, opened, resumed] {
                        // The page keeps its own copy of the stocktake opened.
                        m_stocktake = *opened;
                        // The worker's connection is gone: scans are written through the page's.
                        m_stocktake->useConnection(*m_windows.ndb->ZConnection1);
                        m_scans->clear();
                        // A resumed stocktake reports how many scans it already holds.
                        m_scans->addItem(resumed ? QStringLiteral("Wznowiono skontrum: zeskanowano już %1 numerów.")
                                                       .arg(m_stocktake->counts().scans)
                                                 : QStringLiteral("Rozpoczęto skontrum."));
                        showState();
                        m_number->setFocus();
                    };
                });
}

void StocktakePage::scan()
{
    const QString typed = m_number->text();
    // The field is cleared first, so the next number starts on an empty field even when nothing is
    // recorded.
    m_number->clear();
    if (!m_stocktake)
        return;
    const Stocktakes::ScanResult result = m_stocktake->scan(typed);
    // An Empty outcome lists nothing and leaves the counts as they were.
    if (result.outcome == Stocktakes::Outcome::Empty)
        return;
    auto *item = new QListWidgetItem(scanText(result));
    if (isProblem(result.outcome)) {
        item->setForeground(QColor(150, 0, 0));
        QApplication::beep();
    }
    // The newest scan goes on top; past shownScans the oldest lines are dropped from the bottom.
    // At 501 lines, one is removed, while the counts still come from every scan in m_stocktake.
    m_scans->insertItem(0, item);
    while (m_scans->count() > shownScans)
        delete m_scans->takeItem(m_scans->count() - 1);
    m_counts->setText(countsText(m_stocktake->counts()));
}

void StocktakePage::showClosed()
{
    m_closed->clear();
    for (const Stocktakes::Header &header : Stocktakes::closedStocktakes(*m_windows.ndb->ZConnection1)) {
        auto *item = new QListWidgetItem(QStringLiteral("Skontrum %1 – %2")
                                             .arg(dateTimeText(header.started), dateTimeText(header.closed)));
        // The stocktake's id is stored on the item for reprint.
        item->setData(Qt::UserRole, header.id);
        m_closed->addItem(item);
    }
    // The first row is made current so that the reprint button has an item to print.
    if (m_closed->count() > 0)
        m_closed->setCurrentRow(0);
    m_reprint->setEnabled(m_closed->count() > 0);
}

void StocktakePage::reprint()
{
    const QListWidgetItem *item = m_closed->currentItem();
    if (!item)
        return;
    const std::optional<Stocktakes::Record> record =
        Stocktakes::record(*m_windows.ndb->ZConnection1, item->data(Qt::UserRole).toLongLong());
    // Without a stored record, the librarian is told why and nothing is printed.
    if (!record) {
        QMessageBox::information(window(), applicationTitle,
                                 QStringLiteral("Protokołu tego skontrum nie zachowano: zakończono je we "
                                                "wcześniejszej wersji programu."));
        return;
    }
    Reports::printStocktakeRecord(*record, window());
}

void StocktakePage::closeStocktake()
{
    if (!m_stocktake)
        return;
    // What closing would find, as the file holds it now: the books it would
    // withdraw, listed, those returned meanwhile marked.
    const Stocktakes::Header header = m_stocktake->header();
    runOnWorker(QStringLiteral("Nie udało się zakończyć skontrum."),
                [this, header](Connection &db, const std::atomic_bool &) -> std::function<void()> {
                    // The worker reads the comparison, then the books missing and those lent since
                    // the stocktake started, both judged from that comparison.
                    const Stocktakes::Comparison now = Stocktakes::readComparison(db, header.id);
                    const QList<Stocktakes::Book> missing = Stocktakes::missingBooks(db, now, header.started);
                    const QList<Stocktakes::Book> lent = Stocktakes::lentDuring(db, now, header.started);
                    return [this, missing, lent] { askAndClose(missing, lent); };
                });
}

void StocktakePage::askAndClose(const QList<Stocktakes::Book> &missing, const QList<Stocktakes::Book> &lent)
{
    // The stocktake may be gone by the time this hand-over runs.
    if (!m_stocktake)
        return;
    QMessageBox question(QMessageBox::Question, applicationTitle, closingQuestion(missing, lent.size()),
                         QMessageBox::NoButton, window());
    question.setObjectName(QStringLiteral("closeStocktakeQuestion"));
    QStringList named;
    QStringList whole;
    // named lists at most namedMissing books per heading, and whole lists all of them. With 45
    // missing, named shows 30 plus "… i jeszcze 15", whole shows 45, and the two differ, so the
    // details are set. With 30 or fewer in each list, the two are equal and no details are shown.
    const auto name = [&](const QString &heading, const QList<Stocktakes::Book> &books) {
        if (books.isEmpty())
            return;
        named << heading + missingList(books.mid(0, namedMissing));
        whole << heading + missingList(books);
        if (books.size() > namedMissing)
            named.last() += QStringLiteral("\n… i jeszcze %1 (cała lista w szczegółach).").arg(books.size() - namedMissing);
    };
    name(QStringLiteral("Brakujące książki:\n"), missing);
    name(QStringLiteral("Wypożyczone w czasie skontrum (nie brakują):\n"), lent);
    if (!named.isEmpty())
        question.setInformativeText(named.join(QStringLiteral("\n\n")));
    if (whole != named)
        question.setDetailedText(whole.join(QStringLiteral("\n\n")));
    QPushButton *withdraw = nullptr;
    // The withdraw choice is offered only when books are missing. The no-role button then reads
    // "Nie wycofuj" instead of "Zakończ".
    if (!missing.isEmpty())
        withdraw = question.addButton(QStringLiteral("Wycofaj brakujące"), QMessageBox::YesRole);
    QPushButton *closeOnly = question.addButton(!missing.isEmpty() ? QStringLiteral("Nie wycofuj")
                                                                   : QStringLiteral("Zakończ"),
                                                QMessageBox::NoRole);
    QPushButton *cancel = question.addButton(QStringLiteral("Anuluj"), QMessageBox::RejectRole);
    // Cancel is the default, so a stray Enter, such as a scanner's, does not close the stocktake.
    question.setDefaultButton(cancel);
    question.exec();
    // Any answer other than the two closing buttons leaves the stocktake open. This covers
    // "Anuluj" and a dialog closed without a button.
    if (question.clickedButton() != closeOnly && (!withdraw || question.clickedButton() != withdraw))
        return;
    const bool withdrawMissing = withdraw && question.clickedButton() == withdraw;
    const QDateTime closedAt = QDateTime::currentDateTime();
    // The record's document name carries the date of the close.
    const QString document = QStringLiteral("protokół skontrum z %1").arg(dateText(closedAt.date()));
    // The close compares again inside its one transaction, on the worker;
    // a stop rolls the whole of it back.
    const Stocktakes::Stocktake closing = *m_stocktake;
    runOnWorker(QStringLiteral("Nie udało się zakończyć skontrum."),
                [this, closing, closedAt, withdrawMissing, document](Connection &db,
                                                                     const std::atomic_bool &) -> std::function<void()> {
                    Stocktakes::Stocktake stocktake = closing;
                    stocktake.useConnection(db);
                    stocktake.close(closedAt, withdrawMissing, document);
                    // The id and the record are read on the worker after the close has finished.
                    const qint64 id = stocktake.header().id;
                    const std::optional<Stocktakes::Record> record = Stocktakes::record(db, id);
                    return [this, id, withdrawMissing, record] { closed(id, withdrawMissing, record); };
                });
}

void StocktakePage::closed(qint64 id, bool withdrawn, const std::optional<Stocktakes::Record> &record)
{
    // The hand-over is ignored if the page no longer holds the stocktake that was closed, or holds
    // another one.
    if (!m_stocktake || m_stocktake->header().id != id)
        return;
    m_stocktake.reset();
    m_scans->clear();
    showState();
    // The catalogue shows the books withdrawn as such.
    if (withdrawn)
        m_windows.ndb->qksiazki->refresh();
    // The record, when one was read, is printed straight away.
    if (record)
        Reports::printStocktakeRecord(*record, window());
}

} // namespace Ferolin
