#include "particulars.h"

#include "buttonbar.h"
#include "dataset.h"
#include "summarypanel.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

ParticularsPage::ParticularsPage(const QString &name, const QString &buttonName, DataSet *table,
                                 std::function<QDialog *()> dialog, QWidget *parent)
    : QWidget(parent)
    , m_summary(new SummaryPanel(this))
    , m_editButton(makeButton(buttonName, QStringLiteral("Edytuj dane"), this))
    , m_table(table)
    , m_dialog(std::move(dialog))
{
    setObjectName(name);
    connectGuarded(m_editButton, this, &ParticularsPage::editData, QStringLiteral("Nie udało się edytować danych."));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(16, 16, 16, 16);
    content->addWidget(m_summary);
    content->addStretch();
    layout->addLayout(content, 1);
    layout->addWidget(makeButtonBar({m_editButton}, this));
}

void ParticularsPage::refreshSummary()
{
    m_summary->refresh(*m_table);
}

void ParticularsPage::editData()
{
    // On an empty table this starts the single row; an edit already under
    // way is left as it is.
    m_table->edit();
    // "OK" posts and refreshes the summary, "Anuluj" cancels.
    m_dialog()->exec();
}

} // namespace Ferolin
