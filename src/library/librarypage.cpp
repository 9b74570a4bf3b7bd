#include "librarypage.h"

#include "bookdialog.h"
#include "buttonbar.h"
#include "catalogueload.h"
#include "columnlistmodel.h"
#include "cataloguesearch.h"
#include "datagrid.h"
#include "datamodule.h"
#include "emptylist.h"
#include "errorbox.h"
#include "lending.h"
#include "loanhistory.h"
#include "printing.h"
#include "windows.h"
#include "sheetexport.h"
#include "withdrawaldialog.h"
#include "withdrawals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

// A search list over a model of its own, filled in one batch: tens of
// thousands of titles added item by item would hold up start-up.
QComboBox *makeSearchList(const QString &name, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    auto *view = new QListView(list);
    view->setUniformItemSizes(true); // no measuring of every item
    list->setView(view);
    list->setModel(new QStringListModel(list));
    // Sized by a fixed length, not by the longest of its items.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(16);
    // A scrolling list of so many rows, not a menu over the whole screen.
    list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    list->setMaxVisibleItems(20);
    list->setCurrentIndex(-1);
    return list;
}

void setItems(QComboBox *list, const QStringList &items)
{
    // Setting the rows selects the first one; no search may follow from it.
    const QSignalBlocker blocker(list);
    static_cast<QStringListModel *>(list->model())->setStringList(items);
    list->setCurrentIndex(-1);
}

} // namespace

LibraryPage::LibraryPage(Windows &windows, QWidget *parent)
    : QWidget(parent)
    , m_windows(windows)
    , m_search(new CatalogueSearch(windows.ndb->qksiazki, this))
{
    // The tab "Biblioteka        " (AdvSmoothTabPage3) holds this page beside the loans.
    setObjectName(QStringLiteral("libraryCataloguePage"));
    const DataModule &ndb = *windows.ndb;

    m_bookGrid = new DataGrid(this);
    offerSaveAsSheet(m_bookGrid, QStringLiteral("książki"));
    m_bookGrid->setObjectName(QStringLiteral("DBAdvGrid6"));
    m_bookGrid->setDataSource(ndb.DataSource8);
    m_bookGrid->addColumn(QStringLiteral("nrinw"), QStringLiteral("Nr inw."), 90);
    m_bookGrid->addColumn(QStringLiteral("isbn"), QStringLiteral("ISBN"), 150);
    m_bookGrid->addColumn(QStringLiteral("autor"), QStringLiteral("Autor"), 240);
    m_bookGrid->addColumn(QStringLiteral("tytul"), QStringLiteral("Tytuł"), 420);
    m_bookGrid->addColumn(QStringLiteral("wypozyczyl"), QStringLiteral("Wypożyczył"), 240);
    // Empty for every book the default view shows; "Pokaż wycofane" shows the others.
    m_bookGrid->addColumn(Withdrawals::withdrawnColumn, QStringLiteral("Wycofana"));

    m_newBookButton = makeButton(QStringLiteral("AdvGlowButton5"), QStringLiteral("Nowa książka"), this);
    m_editBookButton = makeButton(QStringLiteral("AdvGlowButton11"), QStringLiteral("Edytuj książkę"), this);
    m_deleteBookButton = makeButton(QStringLiteral("AdvGlowButton45"), QStringLiteral("Usuń książkę"), this);
    m_lendButton = makeButton(QStringLiteral("AdvGlowButton6"), QStringLiteral("Wypożycz uczniowi"), this);
    m_returnButton = makeButton(QStringLiteral("AdvGlowButton12"), QStringLiteral("Zwrot"), this);
    m_withdrawButton = makeButton(QStringLiteral("withdrawBookButton"), QStringLiteral("Wycofaj książkę"), this);
    connectNeedingBooks(m_withdrawButton, &LibraryPage::withdrawBook, QStringLiteral("Nie udało się wycofać książki."));
    connectNeedingBooks(m_newBookButton, &LibraryPage::newBook, QStringLiteral("Nie udało się dodać książki."));
    connectNeedingBooks(m_editBookButton, &LibraryPage::editBook, QStringLiteral("Nie udało się edytować książki."));
    connectNeedingBooks(m_deleteBookButton, &LibraryPage::deleteBook, QStringLiteral("Nie udało się usunąć książki."));
    connectNeedingBooks(m_lendButton, &LibraryPage::lendBook, QStringLiteral("Nie udało się wypożyczyć książki."));
    connectNeedingBooks(m_returnButton, &LibraryPage::returnBook, QStringLiteral("Nie udało się przyjąć zwrotu książki."));

    QWidget *topBar = makeTopBar();
    auto *grid = new QVBoxLayout;
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(m_bookGrid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addLayout(grid, 1);
    layout->addWidget(makeButtonBar(
        {m_newBookButton, m_editBookButton, m_deleteBookButton, m_lendButton, m_returnButton, m_withdrawButton},
        this));

    connect(m_search, &CatalogueSearch::failed, this, [](const QString &message) {
        reportFailure(QStringLiteral("Nie udało się wyszukać książek."), message);
    });
}

QWidget *LibraryPage::makeTopBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("libraryTopBar"));
    bar->setProperty("role", QStringLiteral("buttonBar"));

    m_titleList = makeSearchList(QStringLiteral("AdvSmoothComboBox3"), bar);
    // Tens of thousands of titles: read from the books as the list shows
    // them, not copied into a list of texts when the catalogue comes in.
    m_titleList->setModel(new ColumnListModel(m_titleList));
    m_authorList = makeSearchList(QStringLiteral("AdvSmoothComboBox2"), bar);
    m_publisherList = makeSearchList(QStringLiteral("AdvSmoothComboBox1"), bar);
    m_titleSearchEdit = new QLineEdit(bar);
    m_titleSearchEdit->setObjectName(QStringLiteral("AdvEdit1"));
    m_titleSearchEdit->setClearButtonEnabled(true);
    m_printButton = makeButton(QStringLiteral("AdvGlowButton17"), QStringLiteral("Drukuj listę"), bar);
    m_historyButton = makeButton(QStringLiteral("bookHistoryButton"), QStringLiteral("Historia wypożyczeń"), bar);
    m_lentOnlyBox = new QCheckBox(QStringLiteral("Pokaż tylko  wypożyczone"), bar);
    m_lentOnlyBox->setObjectName(QStringLiteral("AdvOfficeCheckBox1"));
    m_withdrawnBox = new QCheckBox(QStringLiteral("Pokaż wycofane"), bar);
    m_withdrawnBox->setObjectName(QStringLiteral("showWithdrawnBox"));

    auto *layout = new QGridLayout(bar);
    layout->setContentsMargins(10, 6, 10, 8);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(3);
    const QList<std::pair<QString, QWidget *>> captioned{{QStringLiteral("Tytuł"), m_titleList},
                                                         {QStringLiteral("Autor"), m_authorList},
                                                         {QStringLiteral("Wydawnictwo"), m_publisherList},
                                                         {QStringLiteral("Szukaj tytuł"), m_titleSearchEdit}};
    for (int i = 0; i < captioned.size(); ++i) {
        auto *label = new QLabel(captioned.at(i).first, bar);
        label->setBuddy(captioned.at(i).second);
        layout->addWidget(label, 0, i);
        layout->addWidget(captioned.at(i).second, 1, i);
        layout->setColumnStretch(i, i == 0 ? 3 : 2);
    }
    auto *second = new QHBoxLayout;
    second->setContentsMargins(0, 6, 0, 0);
    second->setSpacing(16);
    second->addWidget(m_printButton);
    second->addWidget(m_historyButton);
    second->addWidget(m_lentOnlyBox);
    second->addWidget(m_withdrawnBox);
    second->addStretch();
    layout->addLayout(second, 2, 0, 1, captioned.size());

    // A search runs only when the user picks an item, the empty one too,
    // never when the lists are filled.
    // Each waits for the books while the catalogue is being read; a search
    // asked again meanwhile runs once, as last asked.
    for (QComboBox *list : {m_titleList, m_authorList, m_publisherList})
        connect(list, &QComboBox::activated, this, [this] {
            whenCatalogueReady(m_windows, this, QStringLiteral("listSearch"), QStringLiteral("Nie udało się wyszukać książek."),
                               [this] { searchByLists(); });
        });
    connect(m_titleSearchEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        whenCatalogueReady(m_windows, this, QStringLiteral("titleSearch"), QStringLiteral("Nie udało się wyszukać książek."),
                           [this, text] { searchByTitle(text); });
    });
    connect(m_lentOnlyBox, &QCheckBox::toggled, this, [this](bool checked) {
        whenCatalogueReady(m_windows, this, QStringLiteral("lentOnly"), QStringLiteral("Nie udało się pokazać wypożyczonych książek."),
                           [this, checked] { showLentOnly(checked); });
    });
    connect(m_withdrawnBox, &QCheckBox::toggled, this, [this](bool checked) {
        whenCatalogueReady(m_windows, this, QStringLiteral("withdrawnShown"),
                           QStringLiteral("Nie udało się pokazać wycofanych książek."),
                           [this, checked] { m_search->showWithdrawn(checked); });
    });
    connectNeedingBooks(m_printButton, &LibraryPage::printBookList, QStringLiteral("Nie udało się wydrukować listy książek."));
    connectNeedingBooks(m_historyButton, &LibraryPage::showBookHistory, QStringLiteral("Nie udało się pokazać historii książki."));
    return bar;
}

void LibraryPage::fillSearchLists()
{
    const DataModule &ndb = *m_windows.ndb;
    // Read where the rows stand: every grid keeps its current row.
    setItems(m_publisherList, CatalogueSearch::listItems(*ndb.qwyd, QStringLiteral("wydawnictwo")));
    setItems(m_authorList, CatalogueSearch::listItems(*ndb.qaut, QStringLiteral("autor")));
    // The titles once the catalogue is in.
    whenCatalogueReady(m_windows, this, QStringLiteral("titleList"), QStringLiteral("Nie udało się wypełnić listy tytułów."), [this] {
        const QSignalBlocker blocker(m_titleList);
        static_cast<ColumnListModel *>(m_titleList->model())
            ->fill(*m_windows.ndb->qksiazki, QStringLiteral("tytul"), CatalogueSearch::untitled);
        m_titleList->setCurrentIndex(-1);
    });
}

void LibraryPage::connectNeedingBooks(QPushButton *button, void (LibraryPage::*handler)(), const QString &headline)
{
    // A second click while the books are read, or while a typed search
    // still reads the titles, still does it once, on the books then shown.
    connect(button, &QPushButton::clicked, this, [this, button, handler, headline] {
        whenBooksShown(m_windows, this, button->objectName(), headline, [this, handler] { (this->*handler)(); });
    });
}

std::optional<QString> LibraryPage::chosenCondition(const QComboBox *list)
{
    if (list->currentIndex() <= 0)
        return std::nullopt;
    // An entry without a name finds the books with an empty name.
    const QString text = list->currentText();
    return text.isNull() ? QStringLiteral("") : text;
}

void LibraryPage::searchByLists()
{
    m_search->searchByLists(chosenCondition(m_publisherList), chosenCondition(m_authorList),
                            chosenCondition(m_titleList));
}

void LibraryPage::searchByTitle(const QString &text)
{
    m_search->titleTyped(text);
}

void LibraryPage::showLentOnly(bool lentOnly)
{
    m_search->showLentOnly(lentOnly);
}

void LibraryPage::newBook()
{
    m_windows.ksiazka->newBook();
}

void LibraryPage::editBook()
{
    if (refusedOnEmptyList(m_windows.ndb->qksiazki, ListAction::Edit))
        return;
    m_windows.ksiazka->editBook();
}

void LibraryPage::deleteBook()
{
    // Nothing is left pending by the book dialog, so the question deletes or
    // leaves everything as it was.
    deleteCurrentBook(m_windows);
}

void LibraryPage::lendBook()
{
    // The window stays beside the main window: its "OK" lends.
    m_windows.Form18->showOrRaise();
}

void LibraryPage::returnBook()
{
    returnCurrentBook(m_windows);
}

void LibraryPage::withdrawBook()
{
    DataSet *books = m_windows.ndb->qksiazki;
    const int row = books->currentRow();
    if (!withdrawCurrentBook(m_windows, window()))
        return;
    // The book leaves the list unless withdrawn books are shown; the one
    // that took its place is current.
    m_search->showWithdrawn(m_search->withdrawnShown());
    if (books->recordCount() > 0)
        books->moveTo(std::min(row, books->recordCount() - 1));
}

void LibraryPage::showBookHistory()
{
    const DataSet *books = m_windows.ndb->qksiazki;
    if (!books->isActive() || books->currentRow() < 0 || books->state() == DataSet::State::Insert) {
        showMessage(QStringLiteral("Wybierz w katalogu książkę, której wypożyczenia chcesz zobaczyć."));
        return;
    }
    showBookLoanHistory(m_windows, books->value(QStringLiteral("rid")).toLongLong(),
                        books->value(QStringLiteral("tytul")).toString(), window());
}

void LibraryPage::printBookList()
{
    Reports::printBookList(*m_windows.ndb, window());
}

} // namespace Ferolin
