/*
 * Shows database registers as read-only tables of texts, each page built on RegisterPage with a
 * top bar holding a summary label and a print button. TextTableModel keeps the headings, the rows
 * and the right-aligned columns that showRows hands it. A page reads anew through its reload
 * override when shown on a connected database and when a change notice names one of its tables
 * while it is visible. WithdrawalsPage adds a year list and a cancel action over the rows it keeps
 * in m_shown. InventoryBookPage reads the whole inventory book. Every read, print and cancel runs
 * through guard with the text it passes for a failure.
 */
#include "stockpages.h"

#include "buttonbar.h"
#include "datamodule.h"
#include "errorbox.h"
#include "librarystock.h"
#include "loans.h"
#include "windows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace Ferolin {

void TextTableModel::setRows(const QStringList &headings, const QList<QStringList> &rows,
                             const QList<int> &rightAligned)
{
    // The reset pair makes attached views drop what they hold and ask the counts again; swapping
    // the lists without it could let a view read rows past the new count.
    beginResetModel();
    m_headings = headings;
    m_rows = rows;
    m_rightAligned = rightAligned;
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent asks for children, and there are none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TextTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant TextTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // value() gives an empty string for a cell past a row's end, so a short row shows blanks
        // instead of reading out of range. The tooltip is the same text, so a cell cut with "…"
        // can be read whole under the pointer.
        return m_rows.at(index.row()).value(index.column());
    case Qt::TextAlignmentRole:
        // A column index of -1 (a heading not found by showRows) matches no column, so every cell
        // is left-aligned then.
        return QVariant::fromValue((m_rightAligned.contains(index.column()) ? Qt::AlignRight : Qt::AlignLeft)
                                   | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_headings.value(section);
    // Row headers count from 1: section 0 shows 1.
    return section + 1;
}

RegisterPage::RegisterPage(Windows &windows, const QString &name, const QString &printCaption,
                           const QStringList &tables, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
{
    setObjectName(name);
    m_model = new TextTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(name + QStringLiteral("Table"));
    m_table->setModel(m_model);
    // Whole rows are selected, so currentIndex().row() names one register line, which cancelChosen
    // relies on.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->setWordWrap(false);
    m_print = makeButton(name + QStringLiteral("PrintButton"), printCaption, this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(name + QStringLiteral("Summary"));

    m_topBar = new QWidget(this);
    m_topBar->setProperty("role", QStringLiteral("buttonBar"));
    auto *top = new QHBoxLayout(m_topBar);
    top->setContentsMargins(10, 6, 10, 6);
    top->addWidget(m_summary, 1);
    top->addWidget(m_print);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    auto *grid = new QVBoxLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_table);
    layout->addLayout(grid, 1);

    connect(m_print, &QPushButton::clicked, this,
            [this] { guard(QStringLiteral("Nie udało się wydrukować rejestru."), [this] { print(); }); });
    // Another computer's change is read when the page is next in sight.
    connect(windows.ndb->changeNotifier(), &ChangeNotifier::tableChanged, this,
            [this, tables](Connection *, const QString &table) {
                // Changes to tables not named at construction are ignored. A hidden page skips the
                // read, because showEvent reads anew when it comes into sight.
                if (!tables.contains(table))
                    return;
                if (isVisible())
                    guard(QStringLiteral("Nie udało się odczytać rejestru."), [this] { reload(); });
            });
}

void RegisterPage::addToTopBar(QWidget *widget)
{
    // Each widget goes in at position 0, left of those added before. WithdrawalsPage adds cancel,
    // year, then label, so the bar reads label, year list, cancel button, summary, print button.
    static_cast<QHBoxLayout *>(m_topBar->layout())->insertWidget(0, widget);
}

void RegisterPage::showRows(const QStringList &headings, const QList<QStringList> &rows)
{
    constexpr int widest = 320;
    // indexOf gives -1 when there is no "Wartość" heading, which right-aligns nothing.
    m_model->setRows(headings, rows, {int(headings.indexOf(QStringLiteral("Wartość")))});
    QHeaderView *header = m_table->horizontalHeader();
    // With the last section not stretching, the widths set below stay as they are set.
    header->setStretchLastSection(false);
    // Measured on the first rows only: a large library has many.
    header->setResizeContentsPrecision(200);
    m_table->resizeColumnsToContents();
    int used = 0;
    for (int column = 0; column < headings.size(); ++column) {
        // Each column is capped at widest. For example, widths 150, 500 and 90 become 150, 320 and
        // 90, so used ends at 560.
        m_table->setColumnWidth(column, std::min(widest, m_table->columnWidth(column)));
        used += m_table->columnWidth(column);
    }
    const int title = int(headings.indexOf(QStringLiteral("Tytuł")));
    // With a viewport of 900 and used at 560, the title column gains 340. With no title column, or
    // columns already filling the view, nothing is added.
    const int room = m_table->viewport()->width() - used;
    if (title >= 0 && room > 0)
        m_table->setColumnWidth(title, m_table->columnWidth(title) + room);
}

void RegisterPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reading happens only on a connected database, so a page shown before connecting reads
    // nothing.
    if (m_windows.ndb->ZConnection1->isConnected())
        guard(QStringLiteral("Nie udało się odczytać rejestru."), [this] { reload(); });
}

WithdrawalsPage::WithdrawalsPage(Windows &windows, QWidget *parent)
    : RegisterPage(windows, QStringLiteral("withdrawalsPage"), QStringLiteral("Drukuj rejestr ubytków"),
                   {QStringLiteral("UBYTKI"), QStringLiteral("KSIAZKI")}, parent)
{
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("withdrawalYear"));
    // Fourteen characters is the length of "wszystkie lata", the longest entry reload adds.
    m_year->setMinimumContentsLength(14);
    auto *label = new QLabel(QStringLiteral("Rok:"), this);
    label->setBuddy(m_year);
    m_cancel = makeButton(QStringLiteral("cancelWithdrawalButton"), QStringLiteral("Anuluj ubytek"), this);
    m_cancel->setToolTip(QStringLiteral("Odnaleziona książka wraca do księgozbioru; ubytek zostaje w rejestrze "
                                        "jako anulowany"));
    addToTopBar(m_cancel);
    addToTopBar(m_year);
    addToTopBar(label);
    // activated comes only from the user's choice, so reload's own rebuilding of the list does not
    // call reload again.
    connect(m_year, &QComboBox::activated, this,
            [this] { guard(QStringLiteral("Nie udało się odczytać rejestru ubytków."), [this] { reload(); }); });
    connect(m_cancel, &QPushButton::clicked, this,
            [this] { guard(QStringLiteral("Nie udało się anulować ubytku."), [this] { cancelChosen(); }); });
}

void WithdrawalsPage::cancelChosen()
{
    const int row = table()->currentIndex().row();
    // The row is -1 when nothing is current. The upper bound keeps the index inside m_shown.
    if (row < 0 || row >= m_shown.size()) {
        QMessageBox::information(window(), applicationTitle, QStringLiteral("Zaznacz w rejestrze ubytek do anulowania."));
        return;
    }
    // The withdrawal is copied because reload below replaces m_shown.
    const Withdrawals::Withdrawal chosen = m_shown.at(row);
    // A valid cancellation date marks a line that is already cancelled.
    if (chosen.cancelled.isValid()) {
        QMessageBox::information(window(), applicationTitle, QStringLiteral("Ten ubytek został już anulowany."));
        return;
    }
    if (!m_windows.confirm(QStringLiteral("Anulować ubytek nr %1/%2: „%3” (nr inw. %4)? Książka wróci do "
                                          "księgozbioru, a ubytek zostanie w rejestrze jako anulowany.")
                               .arg(chosen.number)
                               .arg(chosen.date.year())
                               .arg(chosen.title, chosen.inventoryNumber)))
        return;
    // The cancellation is dated today. The register is then read again, so the line shows as
    // cancelled.
    Withdrawals::cancel(*m_windows.ndb->ZConnection1, chosen.id, Loans::today());
    reload();
    // The catalogue lists the book again.
    m_windows.ndb->qksiazki->refresh();
}

int WithdrawalsPage::chosenYear() const
{
    // currentData is invalid while the list is empty, as on the first reload, so the current year
    // is used. The "wszystkie lata" entry carries 0, which is passed on as the year.
    return m_year->currentData().isValid() ? m_year->currentData().toInt() : Loans::today().year();
}

void WithdrawalsPage::reload()
{
    Connection &db = *m_windows.ndb->ZConnection1;
    // The years there are, this one always; the one chosen stays chosen.
    const int chosen = chosenYear();
    QList<int> years = Withdrawals::registerYears(db);
    if (!years.contains(Loans::today().year()))
        years.prepend(Loans::today().year());
    // Newest year first. The "wszystkie lata" entry goes after all of them.
    std::sort(years.begin(), years.end(), std::greater<>());
    {
        // The blocker keeps clearing and refilling the list from emitting the combo box's change
        // signals.
        const QSignalBlocker quiet(m_year);
        m_year->clear();
        for (int year : std::as_const(years))
            m_year->addItem(QString::number(year), year);
        m_year->addItem(QStringLiteral("wszystkie lata"), 0);
        // findData gives -1 when the chosen year is no longer listed; max turns that into 0, the
        // newest year.
        m_year->setCurrentIndex(std::max(0, m_year->findData(chosen)));
    }
    // chosenYear now reads the rebuilt list.
    m_shown = Withdrawals::registerOfYear(db, chosenYear());
    const Reports::ReportData data = Reports::withdrawalRegisterData(m_shown, chosenYear());
    showRows(Reports::withdrawalRegisterHeadings(), data.rows);
    // value(1) yields an empty string when the data has no second title value.
    summaryLabel()->setText(QStringLiteral("Razem: ") + data.titleValues.value(1));
}

void WithdrawalsPage::print()
{
    Reports::printWithdrawalRegister(*m_windows.ndb->ZConnection1, chosenYear(), window());
}

InventoryBookPage::InventoryBookPage(Windows &windows, QWidget *parent)
    : RegisterPage(windows, QStringLiteral("inventoryBookPage"), QStringLiteral("Drukuj księgę inwentarzową"),
                   {QStringLiteral("UBYTKI"), QStringLiteral("KSIAZKI")}, parent)
{
}

void InventoryBookPage::reload()
{
    const Reports::ReportData data =
        Reports::inventoryBookData(InventoryNumbers::inventoryBook(*m_windows.ndb->ZConnection1));
    showRows(Reports::inventoryBookHeadings(), data.rows);
    summaryLabel()->setText(data.titleValues.value(1));
}

void InventoryBookPage::print()
{
    Reports::printInventoryBook(*m_windows.ndb->ZConnection1, window());
}

} // namespace Ferolin
