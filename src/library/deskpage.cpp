/*
 * Runs the lending desk: the librarian types a pupil's name, then types or scans inventory
 * numbers, and each number lends that book to the pupil or takes it back. The pupil field narrows
 * a read-only pupil query from its held rows while typing, and the dataset's current row is the
 * borrower. handleNumber decides each scan inside one transaction: it refuses with a red line and
 * a beep, acts at once, or asks a yes/no question. Scans made while a question is open wait in
 * m_waiting and run after the answer. Each finished lend or return is kept in m_last for one step
 * of undo and patched into the catalogue's held rows.
 */
#include "deskpage.h"

#include "buttonbar.h"
#include "connection.h"
#include "schemarights.h"
#include "dataedits.h"
#include "datagrid.h"
#include "datamodule.h"
#include "datasource.h"
#include "dateformat.h"
#include "errorbox.h"
#include "catalogueload.h"
#include "countedtext.h"
#include "heldrows.h"
#include "loans.h"
#include "loansettings.h"
#include "textfold.h"
#include "transaction.h"
#include "windows.h"

#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace Ferolin {

namespace {

// Passed to guard with every action on the page as the heading of any error it reports.
const QString headline = QStringLiteral("Nie udało się wypożyczyć ani przyjąć książki.");
const QString keyColumn = QStringLiteral("rid");
const QString nameColumn = QStringLiteral("nazwisko");
const QString classColumn = QStringLiteral("klasa");
// A non-null value marks a leaver: pupilRows leaves such rows out of the list, and leaverTyped
// reports them by name and year.
const QString leftColumn = QStringLiteral("absolwent_rok");

// With no class only the name is shown, e.g. "Nowak" and "3b" give "Nowak, klasa 3b", while
// "Nowak" and "" give "Nowak".
QString pupilText(const QString &name, const QString &classSymbol)
{
    return classSymbol.isEmpty() ? name : QStringLiteral("%1, klasa %2").arg(name, classSymbol);
}

// Who has the book, from its open loans; the book's own mark without one.
QString borrowers(const QList<Loans::Loan> &loans, const Desk::Book &book)
{
    // One name per open loan, joined with "; ". The book's stored borrower mark is used only when
    // it has no open loan with a pupil.
    QStringList names;
    for (const Loans::Loan &loan : loans)
        names << pupilText(loan.pupil, loan.classSymbol);
    if (names.isEmpty())
        names << book.borrower;
    return names.join(QStringLiteral("; "));
}

} // namespace

DeskPage::DeskPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("lendingDeskPage"));

    // Every pupil, the leavers too: a leaver typed is told, not just missing.
    m_pupils = new DataSet(DataSet::Kind::Query, windows.ndb->ZConnection1, QStringLiteral("qdeskpupils"), this);
    // The left join keeps pupils without a class row. Ordering by name sets the held order that
    // pupilRows keeps and in which leaverTyped finds its first match.
    m_pupils->setSql({QStringLiteral("select u.rid, u.nazwisko, kl.klasa, u.absolwent_rok from %1 u "
                                     "left join klasy kl on kl.id = u.idu order by u.nazwisko")
                          .arg(Schema::pupilsWithoutNotes)});
    m_pupils->setReadOnly(true);
    // Keeps each row's folded name beside it, which pupilRows and leaverTyped read through
    // rows.folded once hasFolded is true.
    m_pupils->keepFolded(nameColumn);
    m_pupilSource = new DataSource(m_pupils, QStringLiteral("deskPupilSource"), this);

    m_pupilEdit = new QLineEdit(this);
    m_pupilEdit->setObjectName(QStringLiteral("deskPupilEdit"));
    m_pupilEdit->setClearButtonEnabled(true);
    m_pupilEdit->setPlaceholderText(QStringLiteral("nazwisko ucznia"));
    // Lets eventFilter turn Up and Down in this field into moves through the pupils found.
    m_pupilEdit->installEventFilter(this);
    m_numberEdit = new QLineEdit(this);
    m_numberEdit->setObjectName(QStringLiteral("deskNumberEdit"));
    m_numberEdit->setPlaceholderText(QStringLiteral("wpisz lub zeskanuj i naciśnij Enter"));
    // Lets eventFilter take Ctrl+Z in the empty number field as undo.
    m_numberEdit->installEventFilter(this);
    m_dueDateEdit = new QDateEdit(this);
    m_dueDateEdit->setObjectName(QStringLiteral("deskDueDateEdit"));
    preparePicker(m_dueDateEdit);
    m_pupilLabel = new QLabel(this);
    m_pupilLabel->setObjectName(QStringLiteral("deskPupilLabel"));
    m_pupilLabel->setTextFormat(Qt::PlainText);
    m_pupilLabel->setWordWrap(true);

    m_pupilGrid = new DataGrid(this);
    m_pupilGrid->setObjectName(QStringLiteral("deskPupilGrid"));
    m_pupilGrid->setDataSource(m_pupilSource);
    m_pupilGrid->addColumn(nameColumn, QStringLiteral("Uczeń"), 240);
    m_pupilGrid->addColumn(classColumn, QStringLiteral("Klasa"), 80);
    // The keyboard stays in the fields: the grid is for the mouse.
    m_pupilGrid->setFocusPolicy(Qt::ClickFocus);

    m_actionList = new QListWidget(this);
    m_actionList->setObjectName(QStringLiteral("deskActionList"));
    m_actionList->setFocusPolicy(Qt::ClickFocus);
    m_actionList->setWordWrap(true);
    m_undoButton = makeButton(QStringLiteral("deskUndoButton"), QStringLiteral("Cofnij"), this);
    // Stays off until commitAndList stores an action in m_last.
    m_undoButton->setEnabled(false);
    m_undoButton->setToolTip(QStringLiteral("Cofa ostatnie wypożyczenie albo zwrot (Ctrl+Z)"));

    buildQuestionPanel();

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    const QList<std::pair<QString, QWidget *>> captioned{{QStringLiteral("Uczeń"), m_pupilEdit},
                                                         {QStringLiteral("Numer inwentarzowy"), m_numberEdit},
                                                         {QStringLiteral("Termin zwrotu"), m_dueDateEdit}};
    for (int i = 0; i < captioned.size(); ++i) {
        auto *label = new QLabel(captioned.at(i).first, this);
        label->setBuddy(captioned.at(i).second);
        fields->addWidget(label, 0, i);
        fields->addWidget(captioned.at(i).second, 1, i);
    }
    fields->setColumnStretch(0, 3);
    fields->setColumnStretch(1, 2);
    fields->addWidget(m_pupilLabel, 2, 0, 1, 3);

    auto *actionsCaption = new QLabel(QStringLiteral("Ostatnie czynności"), this);
    auto *actions = new QVBoxLayout;
    actions->addWidget(actionsCaption);
    actions->addWidget(m_actionList, 1);
    auto *undoRow = new QHBoxLayout;
    undoRow->addStretch();
    undoRow->addWidget(m_undoButton);
    actions->addLayout(undoRow);
    auto *lists = new QHBoxLayout;
    lists->addWidget(m_pupilGrid, 2);
    lists->addLayout(actions, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addLayout(fields);
    layout->addWidget(m_questionPanel);
    layout->addLayout(lists, 1);
    setTabOrder(m_pupilEdit, m_numberEdit);
    setTabOrder(m_numberEdit, m_dueDateEdit);

    // Every keystroke filters the pupils again from the held rows, inside guard so that a failure
    // is reported rather than thrown out of the slot.
    connect(m_pupilEdit, &QLineEdit::textChanged, this,
            [this](const QString &typed) { guard(headline, [&] { findPupils(typed); }); });
    connect(m_pupilEdit, &QLineEdit::returnPressed, this, &DeskPage::pupilChosen);
    connect(m_numberEdit, &QLineEdit::returnPressed, this, &DeskPage::numberEntered);
    connect(m_undoButton, &QPushButton::clicked, this, &DeskPage::undoLast);
    connect(m_yesButton, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_noButton, &QPushButton::clicked, this, [this] { answer(false); });
    // Both shortcuts start with no key and disabled: ask gives them the keys of the question
    // asked, and answer turns them off again.
    m_yesKey = new QShortcut(this);
    m_noKey = new QShortcut(this);
    for (QShortcut *key : {m_yesKey, m_noKey}) {
        // Active only while focus is inside this page, so the Alt keys do nothing on other pages.
        key->setContext(Qt::WidgetWithChildrenShortcut);
        key->setEnabled(false);
    }
    connect(m_yesKey, &QShortcut::activated, m_yesButton, &QPushButton::click);
    connect(m_noKey, &QShortcut::activated, m_noButton, &QPushButton::click);
    auto *undoKey = new QShortcut(QKeySequence::Undo, this);
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &DeskPage::undoLast);
    // The label follows the current pupil, both when the row moves and when the rows are chosen
    // anew.
    connect(m_pupils, &DataSet::currentChanged, this, [this] { guard(headline, [this] { showChosenPupil(); }); });
    connect(m_pupils, &DataSet::rowsReset, this, [this] { guard(headline, [this] { showChosenPupil(); }); });
    // A pupil clicked in the list is the one the books go to.
    connect(m_pupilGrid, &QAbstractItemView::clicked, this, [this] { m_numberEdit->setFocus(); });

    // An empty text matches every non-leaver with a folded name, and showChosenPupil then shows
    // the prompt, because chosenPupil needs typed text.
    findPupils(QString());
    showChosenPupil();
}

// The question panel stays hidden until ask fills and shows it.
void DeskPage::buildQuestionPanel()
{
    m_questionPanel = new QFrame(this);
    m_questionPanel->setObjectName(QStringLiteral("deskQuestion"));
    m_questionPanel->setFrameShape(QFrame::StyledPanel);
    m_questionLabel = new QLabel(m_questionPanel);
    m_questionLabel->setObjectName(QStringLiteral("deskQuestionLabel"));
    m_questionLabel->setTextFormat(Qt::PlainText);
    m_questionLabel->setWordWrap(true);
    m_waitingLabel = new QLabel(m_questionPanel);
    m_waitingLabel->setObjectName(QStringLiteral("deskWaitingLabel"));
    m_waitingLabel->setTextFormat(Qt::PlainText);
    m_waitingLabel->setWordWrap(true);
    m_yesButton = makeButton(QStringLiteral("deskYesButton"), QString(), m_questionPanel);
    m_noButton = makeButton(QStringLiteral("deskNoButton"), QString(), m_questionPanel);
    // Neither takes the keyboard nor answers Enter: the scanner's keys stay
    // in the number field.
    for (QPushButton *button : {m_yesButton, m_noButton}) {
        // With no focus and no default role, a scanner's Enter can never press Yes or No by
        // accident.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto *questionLayout = new QGridLayout(m_questionPanel);
    questionLayout->addWidget(m_questionLabel, 0, 0);
    questionLayout->addWidget(m_yesButton, 0, 1);
    questionLayout->addWidget(m_noButton, 0, 2);
    questionLayout->addWidget(m_waitingLabel, 1, 0, 1, 3);
    questionLayout->setColumnStretch(0, 1);
    m_questionPanel->hide();
}

void DeskPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loan settings and pupils are read again each time the page is shown, so changes made
    // elsewhere take effect at the desk.
    guard(headline, [this] { refresh(); });
    // An empty pupil field gets the focus first; otherwise the pupil is already chosen and
    // scanning can go on.
    m_pupilEdit->text().isEmpty() ? m_pupilEdit->setFocus() : m_numberEdit->setFocus();
}

void DeskPage::refresh()
{
    Connection &db = *m_windows.ndb->ZConnection1;
    // Without a connection nothing is read, and the dates, limit and pupils stay as they were.
    if (!db.isConnected())
        return;
    const QDate today = Loans::today();
    m_dueDateEdit->setMinimumDate(today);
    // The minimum keeps the due date from being set in the past. The default is today plus the
    // school's loan period, e.g. 14 days from the first of a month gives the 15th.
    m_dueDateEdit->setDate(today.addDays(loanPeriodDays(db)));
    m_loanLimit = loanLimit(db);
    // The pupil chosen stays chosen.
    const QVariant chosen = m_pupils->isActive() ? m_pupils->value(keyColumn) : QVariant();
    if (m_pupils->isActive())
        m_pupils->reopen();
    else
        m_pupils->open();
    if (!chosen.isNull())
        m_pupils->locate(keyColumn, chosen);
}

bool DeskPage::eventFilter(QObject *watched, QEvent *event)
{
    // Ctrl+Z in the empty number field is "Cofnij" (the field would only
    // undo its own typing, of which there is none).
    if (watched == m_numberEdit && event->type() == QEvent::KeyPress && m_numberEdit->text().isEmpty()
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Undo)) {
        undoLast();
        return true;
    }
    // Up and down in "Uczeń" go through the pupils found.
    if (watched == m_pupilEdit && event->type() == QEvent::KeyPress && m_pupils->isActive()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // Moves by one row and stays inside the list. Up on row 0 gives -1, which is not moved
            // to, yet the key is still consumed so the cursor in the field does not jump.
            const int row = m_pupils->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < m_pupils->recordCount())
                m_pupils->moveTo(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DeskPage::findPupils(const QString &typed)
{
    // Trimmed and folded as the names were, so "  Żak" finds "zak" under the folding
    // foldedForSearch applies.
    m_foldedPupil = foldedForSearch(typed.trimmed());
    // A null result becomes an empty but non-null string, so the checks below see plain emptiness.
    if (m_foldedPupil.isNull())
        m_foldedPupil = QStringLiteral("");
    // A new pupil text drops both the double-scan guard of the last lend and the librarian's
    // earlier consent to lend despite doubts.
    m_justLent = 0;
    m_lendingAllowed = 0;
    // Shown anew from the rows held: no statement while typing.
    m_pupils->select([this](const HeldRows &rows) { return pupilRows(rows); });
}

// Store indexes, in held order, of the non-leavers whose folded name contains the typed text. Rows
// without a folded name never match, and without folded names nothing is found.
QList<int> DeskPage::pupilRows(const HeldRows &rows) const
{
    QList<int> found;
    if (!rows.hasFolded())
        return found;
    const int left = rows.columnIndex(leftColumn);
    for (int index = 0; index < rows.storedCount(); ++index) {
        const QString &name = rows.folded(index);
        if (rows.stored(index).value(left).isNull() && !name.isNull() && name.contains(m_foldedPupil))
            found << index;
    }
    return found;
}

std::optional<Desk::Pupil> DeskPage::chosenPupil() const
{
    // Nothing typed is no choice: the first pupil of the school is not a borrower.
    if (m_foldedPupil.isEmpty() || !m_pupils->isActive() || m_pupils->currentRow() < 0)
        return std::nullopt;
    Desk::Pupil pupil;
    pupil.id = m_pupils->value(keyColumn).toLongLong();
    pupil.name = m_pupils->value(nameColumn).toString().trimmed();
    pupil.classSymbol = m_pupils->value(classColumn).toString();
    // A pupil whose name is blank once trimmed counts as no choice, so nothing is lent to an
    // unnamed row.
    if (pupil.name.isEmpty())
        return std::nullopt;
    return pupil;
}

// The first leaver in name order whose folded name contains the typed text, as "name (prefix
// year)", or empty when none matches or nothing is typed.
QString DeskPage::leaverTyped() const
{
    if (m_foldedPupil.isEmpty() || !m_pupils->isActive())
        return {};
    const HeldRows &rows = m_pupils->heldRows();
    if (!rows.hasFolded())
        return {};
    const int name = rows.columnIndex(nameColumn);
    const int left = rows.columnIndex(leftColumn);
    for (int index = 0; index < rows.storedCount(); ++index) {
        const QVariant year = rows.stored(index).value(left);
        if (!year.isNull() && !rows.folded(index).isNull() && rows.folded(index).contains(m_foldedPupil))
            return QStringLiteral("%1 (%2%3)").arg(rows.stored(index).value(name).toString(), Loans::leaverClassPrefix,
                                                  year.toString());
    }
    return {};
}

// Uses the count passed in when there is one, so that after a scan the label shows the count read
// in the scan's transaction without asking the database again.
void DeskPage::showChosenPupil(std::optional<Loans::BooksOut> booksOut)
{
    if (const std::optional<Desk::Pupil> pupil = chosenPupil()) {
        const Loans::BooksOut out =
            booksOut ? *booksOut : Loans::booksOutOfPupil(*m_windows.ndb->ZConnection1, pupil->id, Loans::today());
        QString text = QStringLiteral("Wypożycza: %1. Wypożyczonych książek: %2.")
                           .arg(pupilText(pupil->name, pupil->classSymbol))
                           .arg(out.out);
        if (out.overdue > 0)
            text += QStringLiteral(" Po terminie: %1.").arg(out.overdue);
        m_pupilLabel->setText(text);
    } else if (const QString leaver = leaverTyped(); !leaver.isEmpty()) {
        m_pupilLabel->setText(QStringLiteral("%1 nie jest już uczniem szkoły: książek się nie wypożycza.").arg(leaver));
    } else if (!m_foldedPupil.isEmpty()) {
        m_pupilLabel->setText(QStringLiteral("Nie ma ucznia o takim nazwisku."));
    } else {
        m_pupilLabel->setText(QStringLiteral("Wpisz nazwisko ucznia, któremu wypożyczasz książki. Zwroty przyjmiesz "
                                             "i bez niego."));
    }
}

void DeskPage::pupilChosen()
{
    // Enter on a chosen pupil only moves on to the number field.
    if (chosenPupil()) {
        m_numberEdit->setFocus();
        return;
    }
    if (m_foldedPupil.isEmpty())
        return;
    const QString leaver = leaverTyped();
    // Otherwise the typed text names no pupil: a leaver is named as such, and anyone else is
    // reported as missing.
    refuse(leaver.isEmpty()
               ? QStringLiteral("Nie ma ucznia „%1”.").arg(m_pupilEdit->text().trimmed())
               : QStringLiteral("%1 nie jest już uczniem szkoły: książek się nie wypożycza.").arg(leaver));
}

void DeskPage::numberEntered()
{
    const QString typed = m_numberEdit->text();
    // Cleared before handling, so the next scan starts in an empty field even when this one fails.
    m_numberEdit->clear();
    if (typed.trimmed().isEmpty()) {
        m_numberEdit->setFocus();
        return;
    }
    // While a question is open, the number waits together with the pupil chosen now, so that
    // changing the pupil field before answering does not redirect it.
    if (m_question) {
        // Kept for after the answer, with the pupil it was scanned for.
        m_waiting.append({typed, chosenPupil()});
        showWaiting();
    } else {
        guard(headline, [&] { handleNumber(typed, chosenPupil()); });
    }
    m_numberEdit->setFocus();
}

QStringList DeskPage::waitingNumbers() const
{
    QStringList numbers;
    for (const Waiting &waiting : m_waiting)
        numbers << waiting.typed.trimmed();
    return numbers;
}

void DeskPage::showWaiting()
{
    // Hidden when nothing waits; the text lists the waiting numbers in scan order.
    m_waitingLabel->setVisible(!m_waiting.isEmpty());
    m_waitingLabel->setText(QStringLiteral("Czekają na odpowiedź (zostaną przyjęte po niej): %1.")
                                .arg(waitingNumbers().join(QStringLiteral(", "))));
}

void DeskPage::askTakeBack(const Desk::Book &book, const QString &borrowers, const QString &pupil)
{
    // Keeps the book and its borrowers for answer, which either takes the book back or logs that
    // it stays lent.
    m_question = Question{Question::Kind::TakeBack, book, borrowers, {}};
    ask(QStringLiteral("Książka %1 jest wypożyczona: %2 — nie %3. Przyjąć jej zwrot?").arg(Desk::bookText(book), borrowers, pupil),
        {QStringLiteral("Przyjmij zwrot"), Qt::ALT | Qt::Key_P}, {QStringLiteral("Nie, zostaw"), Qt::ALT | Qt::Key_N});
}

// Empty when the pupil may borrow without asking. It joins an overdue note and a limit note, e.g.
// limit 3 with 3 books out gives the limit note, while a limit of 0 is never checked.
QString DeskPage::lendingDoubt(const Desk::Pupil &pupil, const Loans::BooksOut &out) const
{
    // The librarian has already said yes for this pupil, and this holds until the pupil text
    // changes.
    if (pupil.id == m_lendingAllowed)
        return {};
    QStringList doubts;
    if (out.overdue > 0)
        doubts << QStringLiteral("%1 przetrzymuje po terminie: %2.")
                      .arg(pupil.name, countedText(out.overdue, QStringLiteral("książkę"), QStringLiteral("książki"),
                                                   QStringLiteral("książek")));
    if (m_loanLimit > 0 && out.out >= m_loanLimit)
        doubts << QStringLiteral("%1 ma już %2 (limit szkoły: %3).")
                      .arg(pupil.name, countedText(out.out, QStringLiteral("wypożyczoną książkę"),
                                                   QStringLiteral("wypożyczone książki"),
                                                   QStringLiteral("wypożyczonych książek")))
                      .arg(m_loanLimit);
    return doubts.join(QLatin1Char(' '));
}

void DeskPage::askLend(const Desk::Book &book, const Desk::Pupil &pupil, const QString &doubt)
{
    m_question = Question{Question::Kind::Lend, book, {}, pupil};
    ask(QStringLiteral("%1 Wypożyczyć mimo to książkę %2?").arg(doubt, Desk::bookText(book)),
        {QStringLiteral("Tak, wypożycz"), Qt::ALT | Qt::Key_T}, {QStringLiteral("Nie wypożyczaj"), Qt::ALT | Qt::Key_N});
}

void DeskPage::ask(const QString &question, const Answer &yes, const Answer &no)
{
    m_questionLabel->setText(question);
    // The keys said on the buttons: a scanner sends no Alt.
    for (const auto &[button, key, answer] : {std::tuple{m_yesButton, m_yesKey, yes}, std::tuple{m_noButton, m_noKey, no}}) {
        button->setText(QStringLiteral("%1 (%2)").arg(answer.text, answer.key.toString(QKeySequence::NativeText)));
        key->setKey(answer.key);
        key->setEnabled(true);
    }
    showWaiting();
    m_questionPanel->show();
    // The beep calls the librarian's eyes to the screen, as a refusal does.
    QApplication::beep();
}

void DeskPage::answer(bool yes)
{
    if (!m_question)
        return;
    // The question is taken out first, so a second click or key with no question open returns at
    // once.
    const Question question = *std::exchange(m_question, std::nullopt);
    m_questionPanel->hide();
    m_yesKey->setEnabled(false);
    m_noKey->setEnabled(false);
    guard(headline, [&] {
        const bool lend = question.kind == Question::Kind::Lend;
        if (yes) {
            // Acting on the answer opens a new transaction, since handleNumber committed its own
            // before asking.
            Transaction scan(m_windows.ndb->ZConnection1);
            if (lend) {
                // Set before lending, so the numbers still waiting for this pupil are lent without
                // the same question.
                m_lendingAllowed = question.pupil.id;
                lendTo(question.book, question.pupil, scan);
            } else {
                takeBack(question.book, scan);
            }
        } else if (lend) {
            addLine(QStringLiteral("Nie wypożyczono: %1 (%2).").arg(Desk::bookText(question.book), question.pupil.name),
                    false);
        } else {
            addLine(QStringLiteral("Bez zmian: książka %1 zostaje wypożyczona: %2.")
                        .arg(Desk::bookText(question.book), question.borrowers),
                    false);
        }
    });
    // Numbers scanned during the question run now, in order.
    takeWaiting();
    m_numberEdit->setFocus();
}

void DeskPage::takeWaiting()
{
    // Stops at the first number that asks a new question, leaving the rest waiting for that
    // answer.
    while (!m_question && !m_waiting.isEmpty()) {
        const Waiting next = m_waiting.takeFirst();
        guard(headline, [&] { handleNumber(next.typed, next.pupil); });
    }
    showWaiting();
}

void DeskPage::handleNumber(const QString &typed, const std::optional<Desk::Pupil> &pupil)
{
    Connection &db = *m_windows.ndb->ZConnection1;
    // Taken and cleared together, so only the scan right after a lend can be refused as its
    // repeat.
    const qint64 justLent = std::exchange(m_justLent, 0);
    // A scan reads the book, writes and reads the pupil's count back in one
    // transaction: each commit waits for the disk, and the queue at the desk
    // for it. A refusal ends it having written nothing.
    Transaction scan(&db);
    // All catalogue rows with this number: none and several are both refused, since a scan must
    // name one book.
    const QList<Desk::Book> books = Desk::findBooks(db, typed);
    if (books.isEmpty()) {
        refuse(QStringLiteral("Nie ma w katalogu książki o numerze inwentarzowym „%1”.").arg(typed.trimmed()));
        return;
    }
    if (books.size() > 1) {
        QStringList titles;
        for (const Desk::Book &book : books)
            titles << Desk::bookText(book);
        refuse(QStringLiteral("Numer inwentarzowy „%1” ma w katalogu kilka książek: %2. Popraw ich numery w katalogu.")
                   .arg(typed.trimmed(), titles.join(QStringLiteral(", "))));
        return;
    }
    const Desk::Book &book = books.first();
    if (book.withdrawn) {
        refuse(QStringLiteral("Książka %1 jest wycofana z księgozbioru: nie wypożycza się jej.").arg(Desk::bookText(book)));
        return;
    }
    if (!book.lent) {
        if (pupil) {
            // Read in the scan's transaction, as the count shown after it.
            const QString doubt =
                lendingDoubt(*pupil, Loans::booksOutOfPupil(db, pupil->id, Loans::today()));
            // Nothing was written yet, so committing only closes the transaction before the
            // question is shown.
            if (!doubt.isEmpty()) {
                scan.commit();
                askLend(book, *pupil, doubt);
                return;
            }
            lendTo(book, *pupil, scan);
        } else if (const QString leaver = leaverTyped(); !leaver.isEmpty()) {
            refuse(QStringLiteral("%1 nie jest już uczniem szkoły: książki %2 nie wypożyczono.")
                       .arg(leaver, Desk::bookText(book)));
        } else {
            refuse(QStringLiteral("Książka %1 jest na stanie. Aby ją wypożyczyć, wpisz najpierw ucznia w polu „Uczeń”.")
                       .arg(Desk::bookText(book)));
        }
        return;
    }
    // Out: with the pupil at the desk, or with someone else?
    const QList<Loans::Loan> loans = Loans::openLoansOfBook(db, book.id);
    bool withPupil = false;
    if (pupil) {
        for (const Loans::Loan &loan : loans)
            withPupil = withPupil || (!loan.pupilId.isNull() && loan.pupilId.toLongLong() == pupil->id);
        // A loan from before the register knows its pupil by name only.
        if (loans.isEmpty() || std::all_of(loans.cbegin(), loans.cend(), [](const Loans::Loan &loan) { return loan.pupilId.isNull(); }))
            withPupil = withPupil || book.borrower.trimmed() == pupil->name;
    }
    // A lent book scanned again for the same pupil straight after lending is refused once. Since
    // m_justLent is already 0, the next scan of it takes it back, e.g. lend 42, scan 42 is
    // refused, scan 42 again is returned.
    if (pupil && withPupil && justLent == book.id) {
        refuse(QStringLiteral("Książka %1 została przed chwilą wypożyczona (%2): zeskanowano ją drugi raz. Aby przyjąć "
                              "jej zwrot, zeskanuj ją jeszcze raz.")
                   .arg(Desk::bookText(book), pupil->name));
        return;
    }
    // Out with someone else while a pupil is at the desk: the librarian decides, and with no pupil
    // chosen the book is simply taken back.
    if (pupil && !withPupil) {
        // No transaction stays open while the librarian is asked.
        scan.commit();
        askTakeBack(book, borrowers(loans, book), pupil->name);
        return;
    }
    takeBack(book, scan);
}

void DeskPage::lendTo(const Desk::Book &book, const Desk::Pupil &pupil, Transaction &scan)
{
    // Due on the date set in the field, which refresh defaults to today plus the loan period.
    auto lending = std::make_unique<Desk::Lending>(book, pupil, Loans::today(), m_dueDateEdit->date());
    // perform fails when another computer lent the book after it was read; the scan is then
    // refused and the transaction is not committed.
    if (!lending->perform(*m_windows.ndb->ZConnection1)) {
        refuse(QStringLiteral("Książkę %1 wypożyczono w międzyczasie przy innym komputerze. Zeskanuj ją ponownie.")
                   .arg(Desk::bookText(book)));
        return;
    }
    commitAndList(scan, std::move(lending));
    // Set only after the commit, so the next scan of this book by the same pupil is taken as a
    // repeat.
    m_justLent = book.id;
}

void DeskPage::takeBack(const Desk::Book &book, Transaction &scan)
{
    auto taken = std::make_unique<Desk::Return>(book, Loans::today());
    // perform fails when the loan was closed elsewhere after the book was read, and the scan is
    // then refused.
    if (!taken->perform(*m_windows.ndb->ZConnection1)) {
        refuse(QStringLiteral("Książka %1 zmieniła się w międzyczasie (zwrot przyjęto przy innym komputerze). "
                              "Zeskanuj ją ponownie.")
                   .arg(Desk::bookText(book)));
        return;
    }
    commitAndList(scan, std::move(taken));
}

std::optional<Loans::BooksOut> DeskPage::chosenPupilBooksOut()
{
    const std::optional<Desk::Pupil> pupil = chosenPupil();
    // Read through the page's connection; when called before a commit, it sees that transaction's
    // writes.
    return pupil ? std::optional(Loans::booksOutOfPupil(*m_windows.ndb->ZConnection1, pupil->id, Loans::today()))
                 : std::nullopt;
}

void DeskPage::commitAndList(Transaction &scan, std::unique_ptr<Desk::Action> action)
{
    // The count is read before the commit, inside the scan's transaction, so it already includes
    // this lend or return.
    const std::optional<Loans::BooksOut> booksOut = chosenPupilBooksOut();
    scan.commit();
    // Replaces any earlier action: undo reaches back one step only.
    m_last = std::move(action);
    m_undoButton->setEnabled(true);
    const Desk::Done &done = m_last->done();
    if (done.kind == Desk::Done::Kind::Lent)
        addLine(QStringLiteral("Wypożyczono %1: %2, termin zwrotu %3.")
                    .arg(Desk::bookText(done.book), pupilText(done.pupil, done.classSymbol), dateText(done.due)),
                false);
    else
        addLine(QStringLiteral("Zwrot: %1 od: %2.").arg(Desk::bookText(done.book), done.pupil), false);
    // For a lend the book's mark gets the pupil, and for a return the person it came back from.
    showBook(done.book.id, done.kind == Desk::Done::Kind::Lent, done.pupil);
    showChosenPupil(booksOut);
}

void DeskPage::undoLast()
{
    if (!m_last)
        return;
    guard(headline, [this] {
        // Moved out first, so an undo that fails or is refused leaves nothing to undo again.
        const std::unique_ptr<Desk::Action> action = std::move(m_last);
        const Desk::Done &done = action->done();
        // After an undo no scan counts as a repeat of the last lend.
        m_justLent = 0;
        Transaction transaction(m_windows.ndb->ZConnection1);
        if (const QString refused = action->undo(*m_windows.ndb->ZConnection1); !refused.isEmpty()) {
            refuse(refused);
            return;
        }
        const std::optional<Loans::BooksOut> booksOut = chosenPupilBooksOut();
        transaction.commit();
        addLine(done.kind == Desk::Done::Kind::Lent
                    ? QStringLiteral("Cofnięto wypożyczenie: %1 jest znowu na stanie.").arg(Desk::bookText(done.book))
                    : QStringLiteral("Cofnięto zwrot: %1 jest znowu wypożyczona: %2.")
                          .arg(Desk::bookText(done.book), done.pupil),
                false);
        // Undoing a return leaves the book lent again to its earlier borrower, and undoing a lend
        // leaves it in stock.
        showBook(done.book.id, done.kind == Desk::Done::Kind::Returned, done.book.borrower);
        showChosenPupil(booksOut);
    });
    // m_last is empty after the move above, so the button goes off until the next lend or return.
    m_undoButton->setEnabled(m_last != nullptr);
    m_numberEdit->setFocus();
}

void DeskPage::refuse(const QString &line)
{
    addLine(line, true);
    QApplication::beep();
}

void DeskPage::addLine(const QString &line, bool refused)
{
    auto *item = new QListWidgetItem(line);
    // The role keeps whether the line is a refusal; refusals are shown in red.
    item->setData(Qt::UserRole, refused);
    if (refused)
        item->setForeground(QColor(0xb0, 0x00, 0x20));
    // Newest first, and scrolled to the top so it is visible.
    m_actionList->insertItem(0, item);
    m_actionList->scrollToTop();
}

void DeskPage::showBook(qint64 bookId, bool lent, const QString &borrower)
{
    // The catalogue, held in memory, shows the book as written, from what
    // was written rather than by reading it again (the scan waits for it);
    // while the catalogue is still being read, once it is in.
    DataSet *books = m_windows.ndb->qksiazki;
    // Keyed by the book's id. The mark computed here is captured by value, so the patch does not
    // depend on the page's state when it runs later.
    whenCatalogueReady(m_windows, this, QStringLiteral("deskBook%1").arg(bookId), headline,
                       [books, bookId, mark = Loans::bookMarkValues(lent, borrower)] {
                           // The catalogue may have been closed meanwhile; the patch is then
                           // skipped.
                           if (books->isActive())
                               books->patchHeldRow(keyColumn, bookId, mark);
                       });
}

} // namespace Ferolin
