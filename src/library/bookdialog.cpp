#include "bookdialog.h"

#include "buttonbar.h"
#include "cataloguesearch.h"
#include "dataedits.h"
#include "datamodule.h"
#include "dictionarydialog.h"
#include "dberror.h"
#include "heldrows.h"
#include "inventorynumbers.h"
#include "moneytext.h"
#include "loans.h"
#include "windows.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace Ferolin {

namespace {

const QString authorColumn = QStringLiteral("autor");
const QString publisherColumn = QStringLiteral("wydawnictwo");
const QString numberColumn = QStringLiteral("nrinw");
const QString enteredColumn = QStringLiteral("data_wpisu");
const QString sourceColumn = QStringLiteral("zrodlo");
const QString keyColumn = QStringLiteral("rid");
const QString valueColumn = QStringLiteral("wartosc");

// The title of the book that holds number already, other than the book
// being written; none when the number is free. Matched as the catalogue
// matches numbers (InventoryNumbers::key), over every book held, withdrawn
// ones included: a number is never given twice.
std::optional<QString> holderOf(const DataSet &books, const QString &number, const QVariant &self)
{
    const QString wanted = InventoryNumbers::key(number);
    if (wanted.isEmpty())
        return std::nullopt;
    const HeldRows &rows = books.heldRows();
    const int numberIndex = rows.columnIndex(numberColumn);
    const int keyIndex = rows.columnIndex(keyColumn);
    const int titleIndex = rows.columnIndex(QStringLiteral("tytul"));
    if (numberIndex < 0 || keyIndex < 0)
        return std::nullopt;
    for (int index = 0; index < rows.storedCount(); ++index) {
        const PackedRow &row = rows.stored(index);
        const QVariant stored = row.value(numberIndex);
        if (stored.isNull() || InventoryNumbers::key(stored.toString()) != wanted)
            continue;
        if (!self.isNull() && row.integer(keyIndex) == self.toLongLong())
            continue;
        return row.value(titleIndex).toString();
    }
    return std::nullopt;
}

} // namespace

BookDialog::BookDialog(Windows &windows)
    : RecordDialog(QStringLiteral("ksiazka"), QStringLiteral("   Nowa książka"), windows.ndb->qksiazki,
                   Confirming::ApplyUpdates, Cancelling::Cancel, QStringLiteral("Ok"))
    , m_windows(windows)
{
    setSaveFailure(QStringLiteral("Nie udało się zapisać książki."));
    DataSource *books = windows.ndb->DataSource8;
    auto *layout = new QGridLayout(body());
    layout->setContentsMargins(16, 14, 16, 8);
    layout->setHorizontalSpacing(14);
    layout->setVerticalSpacing(3);

    int row = 0;
    // A caption directly above its control, in one of the two columns.
    const auto place = [&](const QString &caption, QWidget *control, int column, int span = 1) {
        auto *label = new QLabel(caption, body());
        label->setBuddy(control);
        layout->addWidget(label, row, column, 1, span);
        layout->addWidget(control, row + 1, column, 1, span);
    };
    const auto edit = [&](const QString &caption, const QString &column, int cell, int span = 1) {
        auto *control = new DataLineEdit(books, column, body());
        control->setObjectName(column);
        place(caption, control, cell, span);
        return control;
    };
    const auto nextRow = [&] {
        row += 2;
        layout->setRowMinimumHeight(row, 4);
        ++row;
    };

    edit(QStringLiteral("Numer inwentarzowy"), QStringLiteral("nrinw"), 0);
    edit(QStringLiteral("NumerISBN"), QStringLiteral("isbn"), 1);
    nextRow();
    edit(QStringLiteral("Tytuł"), QStringLiteral("tytul"), 0, 2);
    nextRow();

    m_authorList = new QComboBox(body());
    m_authorList->setObjectName(QStringLiteral("authorList"));
    m_addAuthorButton = makeButton(QStringLiteral("addAuthorButton"), QStringLiteral("Dodaj autora"), body());
    place(QStringLiteral("Autor"), m_authorList, 0);
    layout->addWidget(m_addAuthorButton, row + 1, 1, Qt::AlignLeft);
    nextRow();

    m_publisherList = new QComboBox(body());
    m_publisherList->setObjectName(QStringLiteral("publisherList"));
    m_addPublisherButton =
        makeButton(QStringLiteral("addPublisherButton"), QStringLiteral("Dodaj wydawnictwo"), body());
    place(QStringLiteral("Wydawnictwo"), m_publisherList, 0);
    layout->addWidget(m_addPublisherButton, row + 1, 1, Qt::AlignLeft);
    nextRow();

    edit(QStringLiteral("Rok wydania"), QStringLiteral("rok"), 0);
    edit(QStringLiteral("Ilość stron"), QStringLiteral("strony"), 1);
    nextRow();
    edit(QStringLiteral("Wartość"), valueColumn, 0);
    edit(QStringLiteral("Poziom (1-10)"), QStringLiteral("poziom"), 1);
    nextRow();
    // The inventory book's columns: when the book was entered, and where it
    // came from.
    auto *entered = new DataDateEdit(books, enteredColumn, body());
    entered->setObjectName(enteredColumn);
    place(QStringLiteral("Data wpisu"), entered, 0);
    DataLineEdit *source = edit(QStringLiteral("Źródło (zakup, dar…)"), sourceColumn, 1);
    auto *sources = new QCompleter(bookSources(), source);
    sources->setCaseSensitivity(Qt::CaseInsensitive);
    source->setCompleter(sources);

    for (QComboBox *list : {m_authorList, m_publisherList}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(24);
        list->setMaxVisibleItems(16);
    }
    for (QPushButton *button : {m_addAuthorButton, m_addPublisherButton})
        button->setAutoDefault(false);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    setMinimumWidth(560);

    connectGuarded(m_addAuthorButton, this, &BookDialog::addAuthor, QStringLiteral("Nie udało się dodać autora."));
    connectGuarded(m_addPublisherButton, this, &BookDialog::addPublisher, QStringLiteral("Nie udało się dodać wydawnictwa."));
}

void BookDialog::fillBookDialogLists()
{
    const DataModule &ndb = *m_windows.ndb;
    // The dictionaries' rows are read where they stand: their pages keep
    // their selected rows.
    m_publisherList->clear();
    m_publisherList->addItems(CatalogueSearch::listItems(*ndb.qwyd, publisherColumn));
    m_authorList->clear();
    m_authorList->addItems(CatalogueSearch::listItems(*ndb.qaut, authorColumn));
}

void BookDialog::newBook()
{
    DataSet *books = m_windows.ndb->qksiazki;
    // 1. The lists as the dictionaries are now.
    fillBookDialogLists();
    // 2. The new row stands before the first book.
    books->first();
    books->insert();
    // 3. The publisher on its empty item, the author on none.
    m_publisherList->setCurrentIndex(0);
    m_authorList->setCurrentIndex(-1);
    // The next free inventory number and today, both open to change.
    books->setValue(numberColumn, InventoryNumbers::proposedNext(*books->connection()));
    books->setValue(enteredColumn, Loans::today());
    m_newBook = true;
    m_publisherAtStart = chosen(m_publisherList);
    m_authorAtStart = chosen(m_authorList);
    // 4. "Ok" and "Anuluj" do the rest.
    exec();
}

void BookDialog::editBook()
{
    DataSet *books = m_windows.ndb->qksiazki;
    // The lists show the book's own author and publisher, so that "Ok"
    // keeps them unless the user chooses others.
    fillBookDialogLists();
    choose(m_authorList, books->value(authorColumn));
    choose(m_publisherList, books->value(publisherColumn));
    m_newBook = false;
    m_publisherAtStart = chosen(m_publisherList);
    m_authorAtStart = chosen(m_authorList);
    exec();
}

void BookDialog::choose(QComboBox *list, const QVariant &name)
{
    if (name.isNull()) {
        list->setCurrentIndex(-1);
        return;
    }
    const QString text = name.toString();
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == text) {
            list->setCurrentIndex(i);
            return;
        }
    }
    list->addItem(text);
    list->setCurrentIndex(list->count() - 1);
}

void BookDialog::stepsBeforeConfirming()
{
    // A number another book holds (or held, if withdrawn) is not given again.
    DataSet *books = m_windows.ndb->qksiazki;
    const QString number = books->value(numberColumn).toString();
    m_numberGiven = number;
    const bool numberChanged =
        m_newBook || !books->isStored(books->currentRow())
        || InventoryNumbers::key(books->storedValueAt(books->currentRow(), books->columnIndex(numberColumn)).toString())
               != InventoryNumbers::key(number);
    if (numberChanged) {
        if (const std::optional<QString> holder = holderOf(*books, number, books->value(keyColumn)))
            throw DbError(QStringLiteral("Numer inwentarzowy %1 ma już książka „%2”. Numer raz nadany nie jest "
                                         "nadawany ponownie, także po wycofaniu książki.")
                              .arg(number.trimmed(), *holder));
    }
    // A value is summed in the registers: one that is no sum is refused
    // here, not counted as nothing there. One stored before is left be.
    const QString value = books->value(valueColumn).toString();
    const bool valueChanged = m_newBook || !books->isStored(books->currentRow())
                              || books->storedValueAt(books->currentRow(), books->columnIndex(valueColumn)).toString()
                                     != value;
    if (valueChanged && !Money::isSumOrEmpty(value))
        throw DbError(QStringLiteral("Wartość „%1” nie jest kwotą. Wpisz ją w złotych, np. %2 albo 12,50.")
                          .arg(value.trimmed(), Money::example));
    // 1, 2. The names chosen, as text. A new book takes what the lists show
    // (the publisher's empty item by default); an existing one only what the
    // user changed.
    storeChosen(m_publisherList, m_publisherAtStart, publisherColumn);
    storeChosen(m_authorList, m_authorAtStart, authorColumn);
    // 3, 4: the frame applies the update and closes.
}

void BookDialog::stepsAfterConfirming()
{
    if (m_newBook)
        InventoryNumbers::noteGiven(*m_windows.ndb->ZConnection1, m_numberGiven);
}

std::optional<QString> BookDialog::chosen(const QComboBox *list)
{
    if (list->currentIndex() < 0)
        return std::nullopt;
    // The empty item stores an empty text, not null.
    const QString text = list->currentText();
    return text.isNull() ? QStringLiteral("") : text;
}

void BookDialog::storeChosen(const QComboBox *list, const std::optional<QString> &chosenAtStart,
                             const QString &column)
{
    const std::optional<QString> name = chosen(list);
    if (!name || (!m_newBook && name == chosenAtStart))
        return;
    DataSet *books = m_windows.ndb->qksiazki;
    if (!books->isEditing())
        books->edit();
    books->setValue(column, *name);
}

void BookDialog::addAuthor()
{
    addEntry(authors(*m_windows.ndb), m_authorList);
}

void BookDialog::addPublisher()
{
    addEntry(publishers(*m_windows.ndb), m_publisherList);
}

void BookDialog::addEntry(const Dictionary &dictionary, QComboBox *list)
{
    if (!m_windows.Dial->addEntry(dictionary))
        return;
    // The list anew, on the entry just added (the dictionary's current row;
    // the list's first item is the empty one). The other list and the book's
    // fields keep what the user chose and typed.
    const int added = dictionary.dataSet->currentRow() + 1;
    list->clear();
    list->addItems(CatalogueSearch::listItems(*dictionary.dataSet, dictionary.column));
    list->setCurrentIndex(added);
}

} // namespace Ferolin
