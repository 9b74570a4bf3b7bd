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
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace Ferolin {

void TextTableModel::setRows(const QStringList &headings, const QList<QStringList> &rows)
{
    beginResetModel();
    m_headings = headings;
    m_rows = rows;
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TextTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant TextTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return m_rows.at(index.row()).value(index.column());
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_headings.value(section);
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
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->horizontalHeader()->setStretchLastSection(true);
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
                if (!tables.contains(table))
                    return;
                if (isVisible())
                    guard(QStringLiteral("Nie udało się odczytać rejestru."), [this] { reload(); });
            });
}

void RegisterPage::addToTopBar(QWidget *widget)
{
    static_cast<QHBoxLayout *>(m_topBar->layout())->insertWidget(0, widget);
}

void RegisterPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_windows.ndb->ZConnection1->isConnected())
        guard(QStringLiteral("Nie udało się odczytać rejestru."), [this] { reload(); });
}

WithdrawalsPage::WithdrawalsPage(Windows &windows, QWidget *parent)
    : RegisterPage(windows, QStringLiteral("withdrawalsPage"), QStringLiteral("Drukuj rejestr ubytków"),
                   {QStringLiteral("UBYTKI"), QStringLiteral("KSIAZKI")}, parent)
{
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("withdrawalYear"));
    m_year->setMinimumContentsLength(14);
    auto *label = new QLabel(QStringLiteral("Rok:"), this);
    label->setBuddy(m_year);
    addToTopBar(m_year);
    addToTopBar(label);
    connect(m_year, &QComboBox::activated, this,
            [this] { guard(QStringLiteral("Nie udało się odczytać rejestru ubytków."), [this] { reload(); }); });
}

int WithdrawalsPage::chosenYear() const
{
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
    std::sort(years.begin(), years.end(), std::greater<>());
    {
        const QSignalBlocker quiet(m_year);
        m_year->clear();
        for (int year : std::as_const(years))
            m_year->addItem(QString::number(year), year);
        m_year->addItem(QStringLiteral("wszystkie lata"), 0);
        m_year->setCurrentIndex(std::max(0, m_year->findData(chosen)));
    }
    const Reports::ReportData data =
        Reports::withdrawalRegisterData(Withdrawals::registerOfYear(db, chosenYear()), chosenYear());
    model()->setRows(Reports::withdrawalRegisterHeadings(), data.rows);
    summaryLabel()->setText(QStringLiteral("Razem: ") + data.titleValues.value(1));
    table()->resizeColumnsToContents();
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
    model()->setRows(Reports::inventoryBookHeadings(), data.rows);
    summaryLabel()->setText(data.titleValues.value(1));
    // Measured on the first rows only: a large library has many.
    table()->horizontalHeader()->setResizeContentsPrecision(200);
    table()->resizeColumnsToContents();
}

void InventoryBookPage::print()
{
    Reports::printInventoryBook(*m_windows.ndb->ZConnection1, window());
}

} // namespace Ferolin
