#include "restoredialog.h"

#include "buttonbar.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Ferolin {

QString readableSize(qint64 bytes)
{
    return QLocale(QLocale::Polish, QLocale::Poland).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

RestoreDialog::RestoreDialog(const QList<Backup::Item> &items, QWidget *parent)
    : QDialog(parent)
    , m_items(items)
{
    setObjectName(QStringLiteral("restoreDialog"));
    setWindowTitle(QStringLiteral("Przywróć z kopii"));
    resize(560, 380);

    auto *intro = new QLabel(QStringLiteral("Wybierz kopię, z której mają zostać przywrócone dane. Bieżące dane "
                                            "zostaną najpierw odłożone do folderu z datą."),
                             this);
    intro->setWordWrap(true);

    m_list = new QTableWidget(int(items.size()), 3, this);
    m_list->setObjectName(QStringLiteral("backupList"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Data kopii"), QStringLiteral("Rozmiar"),
                                       QStringLiteral("Sprawdzona")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    for (int row = 0; row < items.size(); ++row) {
        const Backup::Item &item = items[row];
        m_list->setItem(row, 0, new QTableWidgetItem(polish.toString(item.madeAt, QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
        auto *size = new QTableWidgetItem(readableSize(item.size));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(row, 1, size);
        m_list->setItem(row, 2, new QTableWidgetItem(item.verified ? QStringLiteral("tak") : QStringLiteral("nie")));
    }
    m_list->resizeColumnToContents(1);
    m_list->resizeColumnToContents(2);

    m_restoreButton = makeButton(QStringLiteral("restoreButton"), QStringLiteral("Przywróć"), this);
    m_restoreButton->setDefault(true);
    auto *cancelButton = makeButton(QStringLiteral("cancelButton"), QStringLiteral("Anuluj"), this);
    connect(m_restoreButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTableWidget::itemDoubleClicked, this, &QDialog::accept);
    const auto enable = [this] { m_restoreButton->setEnabled(!m_list->selectedItems().isEmpty()); };
    connect(m_list, &QTableWidget::itemSelectionChanged, this, enable);
    if (!items.isEmpty())
        m_list->selectRow(0);
    enable();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(makeButtonBar({m_restoreButton, cancelButton}, this));
}

QString RestoreDialog::chosenItem() const
{
    const QList<QTableWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return {};
    return m_items.value(selected.first()->row()).path;
}

} // namespace Ferolin
