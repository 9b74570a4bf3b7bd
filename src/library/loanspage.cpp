/*
 * Lists the open loans, filtered by class and by being overdue, and acts on the selected one:
 * return, extend, or show the book's history. It also prints overdue lists and reminder letters.
 * refresh() reads the list in a BackgroundWork on its own connection and hands the result back to
 * fillList. fillList rebuilds the class list, fits the class column, fills the model and restores
 * the selection by loan id. The list is read again when the page is shown, when a filter changes,
 * after a return or extension, after the lending window lends, and when another computer changes
 * one of the four tables shown. askDueDate is the date dialog that extending uses.
 */
#include "loanspage.h"

#include "backgroundwork.h"
#include "buttonbar.h"
#include "catalogueload.h"
#include "connection.h"
#include "dataedits.h"
#include "datamodule.h"
#include "dateformat.h"
#include "errorbox.h"
#include "lending.h"
#include "loanhistory.h"
#include "loansettings.h"
#include "loantablemodel.h"
#include "overduelist.h"
#include "reminderdialog.h"
#include "sheetexport.h"
#include "thenalways.h"
#include "windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Ferolin {

namespace {

// The first item of the class list: no class chosen.
const QString everyClass = QStringLiteral("wszystkie");
// The headline under which every failed read of the list is reported.
const QString readFailure = QStringLiteral("Nie udało się odczytać listy wypożyczeń.");
// A read shorter than this passes without a word.
constexpr int readingDelayMs = 300;

} // namespace

LoansPage::LoansPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("loansPage"));
    // Another desk lending or taking back a book: the list shown is read
    // again (a hidden one is read when shown).
    if (m_windows.ndb) {
        // Changes to any other table are ignored.
        connect(m_windows.ndb->changeNotifier(), &ChangeNotifier::tableChanged, this,
                [this](Connection *, const QString &table) {
                    static const QStringList shownTables{QStringLiteral("WYPOZYCZENIA"), QStringLiteral("KSIAZKI"),
                                                         QStringLiteral("UCZNIOWIE"), QStringLiteral("KLASY")};
                    // A hidden page is not read here; showEvent reads it when it appears.
                    if (isVisible() && shownTables.contains(table))
                        guard(readFailure, [this] { refresh(); });
                });
    }

    using Field = LoanTableModel::Field;
    // The *Column constants used below address these columns by position, so reordering this list
    // changes what they point at.
    m_model = new LoanTableModel({{Field::InventoryNumber, QStringLiteral("Nr inw.")},
                                  {Field::Title, QStringLiteral("Tytuł")},
                                  {Field::Pupil, QStringLiteral("Uczeń")},
                                  {Field::ClassNow, QStringLiteral("Klasa")},
                                  {Field::Lent, QStringLiteral("Wypożyczona")},
                                  {Field::Due, QStringLiteral("Termin zwrotu")},
                                  {Field::DaysOverdue, QStringLiteral("Dni po terminie")}},
                                 LoanTableModel::Marking::Row, this);
    m_loanView = new QTableView(this);
    m_loanView->setObjectName(QStringLiteral("loanGrid"));
    offerSaveAsSheet(m_loanView, QStringLiteral("wypożyczenia"));
    m_loanView->setModel(m_model);
    m_loanView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_loanView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_loanView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_loanView->verticalHeader()->hide();
    m_loanView->verticalHeader()->setDefaultSectionSize(m_loanView->fontMetrics().height() + 8);
    m_loanView->setWordWrap(false);
    QHeaderView *header = m_loanView->horizontalHeader();
    header->setHighlightSections(false);
    // The list starts sorted by due date, earliest first; turning sorting on next applies that
    // indicator.
    header->setSortIndicator(DueColumn, Qt::AscendingOrder);
    m_loanView->setSortingEnabled(true);
    header->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    for (const auto &[column, width] : {std::pair{InventoryColumn, 90}, std::pair{PupilColumn, 220},
                                         std::pair{ClassColumn, 110}, std::pair{LentColumn, 125},
                                         std::pair{DueColumn, 125}, std::pair{OverdueColumn, 135}})
        m_loanView->setColumnWidth(column, width);

    m_returnButton = makeButton(QStringLiteral("loanReturnButton"), QStringLiteral("Zwrot"), this);
    m_extendButton = makeButton(QStringLiteral("loanExtendButton"), QStringLiteral("Przedłuż"), this);
    m_historyButton = makeButton(QStringLiteral("loanBookHistoryButton"), QStringLiteral("Historia książki"), this);
    // A return writes the book as the catalogue shows it: it waits for the
    // catalogue while that is being read.
    connect(m_returnButton, &QPushButton::clicked, this, [this] {
        // The return is not done directly: it runs once the catalogue is ready, under the button's
        // object name.
        whenCatalogueReady(m_windows, this, m_returnButton->objectName(), QStringLiteral("Nie udało się przyjąć zwrotu książki."),
                           [this] { returnSelected(); });
    });
    connectGuarded(m_extendButton, this, &LoansPage::extendSelected, QStringLiteral("Nie udało się przedłużyć wypożyczenia."));
    connectGuarded(m_historyButton, this, &LoansPage::showBookHistory, QStringLiteral("Nie udało się pokazać historii książki."));
    // A double-click on a row extends that loan, under the same failure headline as the button.
    connect(m_loanView, &QTableView::doubleClicked, this, [this] { guard(QStringLiteral("Nie udało się przedłużyć wypożyczenia."), [this] { extendSelected(); }); });
    // The lending window stays open beside the main window: a book lent while
    // this page is in front shows at once.
    if (windows.Form18) {
        connect(windows.Form18, &LendDialog::lent, this, [this] {
            if (isVisible())
                guard(readFailure, [this] { refresh(); });
        });
    }

    auto *list = new QVBoxLayout;
    list->setContentsMargins(8, 8, 8, 8);
    list->addWidget(m_loanView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // makeTopBar creates m_readingText, which the timer below connects to, so it must run first.
    layout->addWidget(makeTopBar());
    layout->addLayout(list, 1);
    layout->addWidget(makeButtonBar({m_returnButton, m_extendButton, m_historyButton}, this));

    m_read = new BackgroundWork(this);
    m_read->setObjectName(QStringLiteral("loansRead"));
    m_readingDelay = new QTimer(this);
    m_readingDelay->setSingleShot(true);
    m_readingDelay->setInterval(readingDelayMs);
    // The "Wczytuję…" text appears only if a read is still running 300 ms after it started.
    connect(m_readingDelay, &QTimer::timeout, m_readingText, &QWidget::show);
    const auto readEnded = [this] {
        m_readingDelay->stop();
        m_readingText->hide();
    };
    // A read's end, successful or failed, stops the timer and hides the text, even if it never
    // showed.
    connect(m_read, &BackgroundWork::finished, this, readEnded);
    connect(m_read, &BackgroundWork::failed, this, [readEnded](const QString &message) {
        readEnded();
        showError(readFailure, message);
    });
}

LoansPage::~LoansPage()
{
    // The worker's hand-over fills this page: it ends before the page does.
    m_read->stop();
}

// Filters, print and reminder buttons and the summary in one row above the list.
QWidget *LoansPage::makeTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("loansTopBar"));
    bar->setProperty("role", QStringLiteral("buttonBar"));

    m_overdueOnlyBox = new QCheckBox(QStringLiteral("Tylko przeterminowane"), bar);
    m_overdueOnlyBox->setObjectName(QStringLiteral("overdueOnlyBox"));
    m_classList = new QComboBox(bar);
    m_classList->setObjectName(QStringLiteral("loanClassList"));
    m_classList->setMinimumContentsLength(10);
    m_classList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *classLabel = new QLabel(QStringLiteral("Klasa"), bar);
    classLabel->setBuddy(m_classList);
    m_printButton = makeButton(QStringLiteral("printOverdueButton"), QStringLiteral("Drukuj przeterminowane"), bar);
    m_remindersButton = makeButton(QStringLiteral("remindersButton"), QStringLiteral("Upomnienia"), bar);
    m_pagePerClassBox = new QCheckBox(QStringLiteral("Każda klasa na osobnej stronie"), bar);
    m_pagePerClassBox->setObjectName(QStringLiteral("pagePerClassBox"));
    m_summary = new QLabel(bar);
    m_summary->setObjectName(QStringLiteral("loansSummary"));
    m_readingText = new QLabel(QStringLiteral("Wczytuję…"), bar);
    m_readingText->setObjectName(QStringLiteral("loansReadingText"));
    m_readingText->hide();

    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(12);
    layout->addWidget(m_overdueOnlyBox);
    layout->addSpacing(12);
    layout->addWidget(classLabel);
    layout->addWidget(m_classList);
    layout->addSpacing(24);
    layout->addWidget(m_printButton);
    layout->addWidget(m_pagePerClassBox);
    layout->addWidget(m_remindersButton);
    layout->addStretch();
    layout->addWidget(m_readingText);
    layout->addWidget(m_summary);

    // Both filters read the list again at once. activated comes only from the user, so refilling
    // the class list triggers no read.
    connect(m_overdueOnlyBox, &QCheckBox::toggled, this, [this] { guard(readFailure, [this] { refresh(); }); });
    connect(m_classList, &QComboBox::activated, this, [this] { guard(readFailure, [this] { refresh(); }); });
    connectGuarded(m_printButton, this, &LoansPage::printOverdue, QStringLiteral("Nie udało się wydrukować listy zaległych wypożyczeń."));
    connectGuarded(m_remindersButton, this, &LoansPage::printReminders, QStringLiteral("Nie udało się wydrukować upomnień."));
    return bar;
}

void LoansPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guard(readFailure, [this] { refresh(); });
}

// The selection, class and overdue date are taken now, on the window side, and passed to the
// worker by value.
void LoansPage::refresh()
{
    // Without the database (start-up could not open it) there is nothing to read.
    Connection *db = m_windows.ndb->ZConnection1;
    if (!db->isConnected())
        return;
    // The selection is kept by loan id, not by row, because the new list may order or filter rows
    // differently.
    std::optional<qint64> selected;
    if (const std::optional<Loans::Loan> loan = selectedLoan())
        selected = loan->id;
    // Index 0 is "wszystkie", which is sent as an empty class, meaning every class.
    const QString classSymbol = m_classList->currentIndex() > 0 ? m_classList->currentText() : QString();
    // An unchecked box gives a null date, which asks for every open loan, not only overdue ones.
    const QDate overdueOn = m_overdueOnlyBox->isChecked() ? Loans::today() : QDate();
    // The worker uses its own connection and returns a function. That function is what fills the
    // page with the results (fillList).
    m_read->start(*db, [this, classSymbol, overdueOn, selected](Connection &own, const std::atomic_bool &) {
        // Shared, so the returned function can move the loans out when it runs.
        auto loans = std::make_shared<Loans::SortableLoans>(Loans::openLoansUnordered(own, classSymbol, overdueOn));
        // Every open loan read: their classes are the list's, with no
        // statement of their own.
        const QStringList classes = classSymbol.isEmpty() && overdueOn.isNull() ? Loans::loanClasses(loans->loans())
                                                                                : Loans::openLoanClasses(own);
        // Worked out here, so that the window only sorts.
        loans->prepare();
        return std::function<void()>(
            [this, loans, classes, selected] { fillList(std::move(*loans), classes, selected); });
    });
    // A read started while the timer is running or the text is showing does not restart the 300 ms
    // delay.
    if (!m_readingDelay->isActive() && m_readingText->isHidden())
        m_readingDelay->start();
}

bool LoansPage::isReading() const
{
    return m_read->isRunning();
}

void LoansPage::showAllClasses(bool overdueOnly)
{
    // setCurrentIndex sends no activated signal, and the blocked box sends no toggled, so only the
    // refresh below reads the list.
    m_classList->setCurrentIndex(0);
    const QSignalBlocker blocker(m_overdueOnlyBox);
    m_overdueOnlyBox->setChecked(overdueOnly);
    refresh();
}

// The class chosen before is looked up by its text in the rebuilt list.
void LoansPage::fillClassList(const QStringList &classes)
{
    const QString chosen = m_classList->currentIndex() > 0 ? m_classList->currentText() : QString();
    const QSignalBlocker blocker(m_classList);
    m_classList->clear();
    m_classList->addItem(everyClass);
    m_classList->addItems(classes);
    // A class with no books out any more falls back to every class.
    const int index = chosen.isEmpty() ? 0 : m_classList->findText(chosen);
    // For example "3b" chosen, then gone from the new classes: findText gives -1 and the list
    // falls back to "wszystkie".
    m_classList->setCurrentIndex(index < 0 ? 0 : index);
}

void LoansPage::fillList(Loans::SortableLoans loans, const QStringList &classes, std::optional<qint64> selected)
{
    // The class list and column width come from the fresh classes before the rows are set.
    fillClassList(classes);
    fitClassColumn(classes);
    const QDate today = Loans::today();
    // Counted before the loans are moved into the model. A loan counts as overdue only with at
    // least one day past due.
    const auto overdue = std::count_if(loans.loans().cbegin(), loans.loans().cend(),
                                       [&](const Loans::Loan &loan) { return loan.daysOverdue(today) > 0; });
    const qsizetype count = loans.loans().size();
    m_model->setLoans(std::move(loans), today);
    m_summary->setText(QStringLiteral("Na liście: %1, po terminie: %2").arg(count).arg(overdue));
    // If the previously selected loan is still listed it is selected again; otherwise, for a
    // non-empty list, the first row is.
    if (selected)
        selectLoan(*selected);
    if (count > 0 && !m_loanView->selectionModel()->hasSelection())
        m_loanView->selectRow(0);
}

void LoansPage::fitClassColumn(const QStringList &classes)
{
    // A leaver's "absolwent 2025/2026" whole, a class symbol gone wild cut.
    constexpr int narrowest = 80;
    constexpr int widest = 260;
    const QFontMetrics metrics = m_loanView->fontMetrics();
    // The header text needs 30 pixels of margin and each class 16. For example a 40-pixel header
    // and a widest class of 50 give max(70, 66) = 70, raised to the 80 floor.
    int width = metrics.horizontalAdvance(m_model->headerData(ClassColumn, Qt::Horizontal).toString()) + 30;
    for (const QString &symbol : classes)
        width = std::max(width, metrics.horizontalAdvance(symbol) + 16);
    m_loanView->setColumnWidth(ClassColumn, std::clamp(width, narrowest, widest));
}

const QList<Loans::Loan> &LoansPage::shownLoans() const
{
    return m_model->loans();
}

std::optional<Loans::Loan> LoansPage::selectedLoan() const
{
    const QModelIndexList rows = m_loanView->selectionModel()->selectedRows();
    // A selected row beyond the loans held gives no loan, as does no selection at all.
    if (rows.isEmpty() || rows.first().row() >= shownLoans().size())
        return std::nullopt;
    return shownLoans().at(rows.first().row());
}

void LoansPage::selectLoan(qint64 id)
{
    const QList<Loans::Loan> &loans = shownLoans();
    // A linear search by id. If no row matches, nothing is selected.
    for (int row = 0; row < loans.size(); ++row) {
        if (loans.at(row).id == id) {
            m_loanView->selectRow(row);
            return;
        }
    }
}

void LoansPage::returnSelected()
{
    const std::optional<Loans::Loan> loan = selectedLoan();
    if (!loan) {
        showMessage(QStringLiteral("Wybierz na liście wypożyczenie, którego książkę chcesz przyjąć."));
        return;
    }
    // Nothing is returned unless the user confirms the book and pupil named in the question.
    if (!m_windows.confirm(QStringLiteral("Przyjąć zwrot książki „%1” od: %2?").arg(loan->title, loan->pupil)))
        return;
    // Whatever happened, the list shows what the file holds.
    thenAlways([&] { returnLoanedBook(m_windows, loan->bookId); }, [this] { refresh(); });
}

void LoansPage::extendSelected()
{
    const std::optional<Loans::Loan> loan = selectedLoan();
    if (!loan) {
        showMessage(QStringLiteral("Wybierz na liście wypożyczenie, które chcesz przedłużyć."));
        return;
    }
    // The period is read now, so a period changed on another computer applies to this extension.
    const std::optional<QDate> due = askDueDate(*loan, loanPeriodDays(*m_windows.ndb->ZConnection1), window());
    if (!due)
        return;
    // As with a return, the list is read again even if storing the new date fails.
    thenAlways([&] { Loans::extendLoan(*m_windows.ndb->ZConnection1, loan->id, *due); }, [this] { refresh(); });
}

void LoansPage::printOverdue()
{
    // With "wszystkie" chosen the printout covers every class.
    const QString classSymbol = m_classList->currentIndex() > 0 ? m_classList->currentText() : QString();
    Reports::printOverdueList(*m_windows.ndb, classSymbol, Loans::today(), m_pagePerClassBox->isChecked(), window());
}

void LoansPage::printReminders()
{
    const QDate today = Loans::today();
    // Every class's, whatever the list shows now.
    const QList<Reports::OverduePupil> pupils =
        Reports::overduePupils(Loans::openLoans(*m_windows.ndb->ZConnection1, {}, today), today);
    if (pupils.isEmpty()) {
        showMessage(QStringLiteral("Nikt nie ma książek po terminie: nie ma komu wysłać upomnienia."));
        return;
    }
    ReminderDialog dialog(pupils, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only the pupils ticked in the dialog get letters; cancelling the dialog prints nothing.
    Reports::printReminderLetters(*m_windows.ndb, dialog.chosenKeys(), today, window());
}

void LoansPage::showBookHistory()
{
    const std::optional<Loans::Loan> loan = selectedLoan();
    if (!loan) {
        showMessage(QStringLiteral("Wybierz na liście wypożyczenie, którego książkę chcesz zobaczyć."));
        return;
    }
    showBookLoanHistory(m_windows, loan->bookId, loan->title, window());
}

// Returns the chosen date, or nothing if the dialog is cancelled.
std::optional<QDate> askDueDate(const Loans::Loan &loan, int periodDays, QWidget *parent)
{
    const QDate today = Loans::today();
    // The new due date counts from the later of today and the current due date. Due three days
    // from now with a 14-day period suggests 17 days from now; an overdue or unknown due date
    // counts from today.
    const QDate from = loan.due.isValid() && loan.due > today ? loan.due : today;

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("extendLoanDialog"));
    dialog.setWindowTitle(QStringLiteral("Przedłużenie wypożyczenia"));
    dialog.setMinimumWidth(440);
    auto *about = new QLabel(QStringLiteral("„%1”\nUczeń: %2\nTermin zwrotu: %3")
                                 .arg(loan.title, loan.pupil,
                                      loan.due.isValid() ? dateText(loan.due) : QStringLiteral("nieznany")),
                             &dialog);
    auto *dateEdit = new QDateEdit(from.addDays(periodDays), &dialog);
    dateEdit->setObjectName(QStringLiteral("newDueDateEdit"));
    preparePicker(dateEdit);
    // Any date before today cannot be picked; today itself can.
    dateEdit->setMinimumDate(today);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nowy termin zwrotu:"), dateEdit);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dateEdit->date();
}

} // namespace Ferolin
