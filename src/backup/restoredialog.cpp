/*
 * Fills the restore dialog's table with one row per backup, in the order given, and records which
 * of them the background check found damaged. Results known before the dialog opens are applied in
 * the constructor through showCheck, and later results arrive one at a time through the same
 * method. Each result then calls updateChoice, which enables "Przywróć" only for a selected row
 * that is not damaged and otherwise shows the reason. chosenItem applies the same rule once the
 * dialog is accepted.
 */
#include "restoredialog.h"

#include "buttonbar.h"
#include "diskspace.h"

#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Ferolin {

QString readableSize(qint64 bytes)
{
    return DiskSpace::sizeText(bytes);
}

RestoreDialog::RestoreDialog(const QList<Backup::Item> &items, const QHash<QString, QString> &checked,
                             QWidget *parent)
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

    // There are three columns: date, size and check result. The third column reads "sprawdzanie…"
    // until showCheck reports on that row.
    m_list = new QTableWidget(int(items.size()), 3, this);
    m_list->setObjectName(QStringLiteral("backupList"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Data kopii"), QStringLiteral("Rozmiar"),
                                       QStringLiteral("Sprawdzona")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Dates are always written with a Polish locale and a fixed day.month.year pattern with
    // seconds, whatever the system's locale is.
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    for (int row = 0; row < items.size(); ++row) {
        const Backup::Item &item = items[row];
        m_list->setItem(row, 0, new QTableWidgetItem(polish.toString(item.madeAt, QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
        auto *size = new QTableWidgetItem(readableSize(item.size));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(row, 1, size);
        m_list->setItem(row, 2, new QTableWidgetItem(QStringLiteral("sprawdzanie…")));
    }
    m_list->resizeColumnToContents(1);
    m_damageLabel = new QLabel(this);
    m_damageLabel->setObjectName(QStringLiteral("damageLabel"));
    m_damageLabel->setWordWrap(true);
    m_damageLabel->hide();

    m_restoreButton = makeButton(QStringLiteral("restoreButton"), QStringLiteral("Przywróć"), this);
    m_restoreButton->setDefault(true);
    auto *cancelButton = makeButton(QStringLiteral("cancelButton"), QStringLiteral("Anuluj"), this);
    connect(m_restoreButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click accepts the dialog directly, even on a damaged row whose button is disabled;
    // chosenItem's own check covers that case.
    connect(m_list, &QTableWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &RestoreDialog::updateChoice);
    // Row 0 is selected at first, so a single backup can be restored at once; with no items,
    // nothing is selected and the button stays disabled.
    if (!items.isEmpty())
        m_list->selectRow(0);
    // Checked entries whose path is not in the list change no row.
    for (auto it = checked.cbegin(); it != checked.cend(); ++it)
        showCheck(it.key(), it.value());
    updateChoice();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_damageLabel);
    layout->addWidget(makeButtonBar({m_restoreButton, cancelButton}, this));
}

QString RestoreDialog::chosenItem() const
{
    const QList<QTableWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return {};
    const QString path = m_items.value(selected.first()->row()).path;
    // A damaged item gives an empty path, so accepting by double-click never hands back a backup
    // known to be damaged.
    return m_damage.contains(path) ? QString() : path;
}

void RestoreDialog::showCheck(const QString &path, const QString &damage)
{
    // Every row with the matching path is updated; a path with no row only resizes the column and
    // refreshes the choice.
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items[row].path != path)
            continue;
        QTableWidgetItem *cell = m_list->item(row, 2);
        if (damage.isEmpty()) {
            m_damage.remove(path);
            // A sound item shows whether it was verified; the check's result alone never turns
            // "nie" into "tak".
            cell->setText(m_items[row].verified ? QStringLiteral("tak") : QStringLiteral("nie"));
            cell->setToolTip({});
        } else {
            m_damage.insert(path, damage);
            cell->setText(QStringLiteral("uszkodzona"));
            cell->setToolTip(damage);
            for (int column = 0; column < m_list->columnCount(); ++column)
                m_list->item(row, column)->setForeground(QColor(0xb0, 0x20, 0x20));
        }
    }
    m_list->resizeColumnToContents(2);
    updateChoice();
}

void RestoreDialog::updateChoice()
{
    const QList<QTableWidgetItem *> selected = m_list->selectedItems();
    const QString path = selected.isEmpty() ? QString() : m_items.value(selected.first()->row()).path;
    const QString damage = m_damage.value(path);
    m_restoreButton->setEnabled(!path.isEmpty() && damage.isEmpty());
    // The text is set every time but shown only when the chosen row is damaged. With nothing
    // selected, the empty path finds no damage and the button stays disabled.
    m_damageLabel->setText(QStringLiteral("Tej kopii nie można przywrócić: %1").arg(damage));
    m_damageLabel->setVisible(!damage.isEmpty());
}

} // namespace Ferolin
