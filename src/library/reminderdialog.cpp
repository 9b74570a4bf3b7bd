/*
 * Lets the user choose which pupils with overdue books get a reminder, each pupil shown as a
 * checkable row that starts ticked, with buttons to tick or clear all rows. Each row carries the
 * pupil's key under keyRole, and chosenKeys collects the keys of the ticked rows in list order.
 * Every change to a row's tick calls showChosen, which enables "Drukuj" only while at least one
 * pupil is ticked.
 */
#include "reminderdialog.h"

#include "countedtext.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

// The item data role that holds a pupil's key; the constructor writes it and chosenKeys reads it.
constexpr int keyRole = Qt::UserRole;

QString booksText(int books)
{
    // Hands countedText the three forms of the noun, for it to pick by the number of books.
    return countedText(books, QStringLiteral("książka"), QStringLiteral("książki"), QStringLiteral("książek"));
}

} // namespace

ReminderDialog::ReminderDialog(const QList<Reports::OverduePupil> &pupils, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("reminderDialog"));
    setWindowTitle(QStringLiteral("Upomnienia"));
    setMinimumSize(460, 420);

    auto *about = new QLabel(QStringLiteral("Upomnienia dostaną zaznaczeni uczniowie: każdy na osobnej stronie, "
                                            "z listą książek po terminie."),
                             this);
    about->setWordWrap(true);
    m_pupilList = new QListWidget(this);
    m_pupilList->setObjectName(QStringLiteral("reminderPupilList"));
    for (const Reports::OverduePupil &pupil : pupils) {
        // A pupil without a class symbol is shown by name alone; otherwise as "name, klasa X".
        const QString who = pupil.classSymbol.isEmpty() ? pupil.pupil
                                                        : QStringLiteral("%1, klasa %2").arg(pupil.pupil, pupil.classSymbol);
        auto *item = new QListWidgetItem(QStringLiteral("%1 — po terminie: %2").arg(who, booksText(pupil.books)),
                                         m_pupilList);
        item->setData(keyRole, pupil.key);
        // The rows can be ticked but not selected or edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Ticked before itemChanged is connected, so these calls do not reach showChosen; the
        // single call at the end of the constructor sets the button instead.
        item->setCheckState(Qt::Checked);
    }
    auto *all = new QPushButton(QStringLiteral("Zaznacz wszystkich"), this);
    all->setObjectName(QStringLiteral("reminderAllButton"));
    auto *none = new QPushButton(QStringLiteral("Odznacz wszystkich"), this);
    none->setObjectName(QStringLiteral("reminderNoneButton"));
    auto *buttons = new QDialogButtonBox(this);
    m_printButton = buttons->addButton(QStringLiteral("Drukuj"), QDialogButtonBox::AcceptRole);
    m_printButton->setObjectName(QStringLiteral("reminderPrintButton"));
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);

    auto *ticks = new QHBoxLayout;
    ticks->addWidget(all);
    ticks->addWidget(none);
    ticks->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(m_pupilList, 1);
    layout->addLayout(ticks);
    layout->addWidget(buttons);

    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    // Fires when a row's tick changes, including the changes made by tickAll, so the print button
    // follows each one.
    connect(m_pupilList, &QListWidget::itemChanged, this, &ReminderDialog::showChosen);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the button's first state; with no pupils listed, "Drukuj" starts disabled.
    showChosen();
}

QStringList ReminderDialog::chosenKeys() const
{
    QStringList keys;
    for (int row = 0; row < m_pupilList->count(); ++row)
        if (m_pupilList->item(row)->checkState() == Qt::Checked)
            keys << m_pupilList->item(row)->data(keyRole).toString();
    return keys;
}

void ReminderDialog::tickAll(bool ticked)
{
    for (int row = 0; row < m_pupilList->count(); ++row)
        m_pupilList->item(row)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void ReminderDialog::showChosen()
{
    // No letter to print for nobody.
    m_printButton->setEnabled(!chosenKeys().isEmpty());
}

} // namespace Ferolin
