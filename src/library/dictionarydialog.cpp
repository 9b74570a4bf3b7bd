/*
 * Builds the shared one-field dictionary dialog and the two Dictionary descriptions that drive it.
 * publishers and authors each bundle a data set, its data source, the column, two captions and a
 * label. addEntry and editEntry hand one of them to run, which opens a row, rebinds the dialog and
 * its edit to that dictionary, and reports whether the dialog closed with ResultYes.
 */
#include "dictionarydialog.h"

#include "dataedits.h"
#include "datamodule.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Ferolin {

Dictionary publishers(const DataModule &ndb)
{
    return {ndb.qwyd, ndb.DataSource6, QStringLiteral("Wydawnictwo"), QStringLiteral("  Dodaj wydawnictwo"),
            QStringLiteral("  Edytuj wydawnictwo"), QStringLiteral("Nazwa wydawnictwa")};
}

Dictionary authors(const DataModule &ndb)
{
    return {ndb.qaut, ndb.DataSource7, QStringLiteral("Autor"), QStringLiteral("  Dodaj Autora"),
            QStringLiteral("Edytuj autora"), QStringLiteral("Nazwisko i imię")};
}

// The data set given here is only a starting one: run binds the dialog to the chosen dictionary's
// data set before each showing.
DictionaryDialog::DictionaryDialog(const DataModule &ndb)
    : RecordDialog(QStringLiteral("Dial"), QString(), ndb.qwyd, Confirming::Post, Cancelling::Cancel,
                   QStringLiteral("Ok"))
{
    setSaveFailure(QStringLiteral("Nie udało się zapisać pozycji słownika."));
    m_label = new QLabel(body());
    m_label->setObjectName(QStringLiteral("Label1"));
    m_nameEdit = new DataLineEdit(body());
    m_nameEdit->setObjectName(QStringLiteral("DBAdvEdit1"));
    m_label->setBuddy(m_nameEdit);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 14, 16, 8);
    layout->setSpacing(3);
    layout->addWidget(m_label);
    layout->addWidget(m_nameEdit);
    setMinimumWidth(400);
}

QString DictionaryDialog::label() const
{
    return m_label->text();
}

bool DictionaryDialog::addEntry(const Dictionary &dictionary)
{
    // true: run inserts a new row rather than opening the current one for change.
    return run(dictionary, true);
}

bool DictionaryDialog::editEntry(const Dictionary &dictionary)
{
    return run(dictionary, false);
}

bool DictionaryDialog::run(const Dictionary &dictionary, bool inserting)
{
    // 1. The new row, or the current one opened for change (on an empty
    // dictionary that becomes a new row too).
    if (inserting)
        dictionary.dataSet->insert();
    else
        dictionary.dataSet->edit();
    // 2, 3. The caption, the label, and the edit on the dictionary's column.
    setDataSet(dictionary.dataSet);
    setTitle(inserting ? dictionary.addCaption : dictionary.editCaption);
    m_label->setText(dictionary.label);
    // Source and column are set on every run because the one edit serves both dictionaries and
    // otherwise keeps whatever the last run bound.
    m_nameEdit->setDataSource(dictionary.source);
    m_nameEdit->setColumn(dictionary.column);
    // 4 to 6. "Ok" posts, anything else cancels.
    return exec() == ResultYes;
}

} // namespace Ferolin
