// Catalogue search: the lists filled at start-up without a search or a moved
// row, the list search with its conditions, and the title search matching
// the text literally and without regard to letter case.

#include "cataloguesearch.h"
#include "collation.h"
#include "librarypage.h"
#include "libraryfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

// The shelf for every search: the two "Potop" books differ only by publisher, one book has no
// title, and the last four titles come in pairs ("Zysk…", "Dom…") that differ only in a character
// that % or _ would match as a wildcard. A search that treated those as wildcards would therefore
// find both books of a pair.
const QList<Book> books{
    {"Lalka", "Prus Bolesław", "Iskry"},
    {"Faraon", "Prus Bolesław", "Znak"},
    {"Potop", "Sienkiewicz Henryk", "Iskry"},
    {"Potop", "Sienkiewicz Henryk", "Znak"},
    {null, "Prus Bolesław", "Iskry"},
    {"ŻÓŁW I ZAJĄC", "Krasicki Ignacy", "Znak"},
    {"mały żółw", "Krasicki Ignacy", "Iskry"},
    {"O'Brien", "Ktoś Inny", "Znak"},
    {"Zysk 100% pewny", "Ktoś Inny", "Znak"},
    {"Zysk 1000 pewny", "Ktoś Inny", "Znak"},
    {"Dom_nad_rozlewiskiem", "Ktoś Inny", "Znak"},
    {"Dom nad rozlewiskiem", "Ktoś Inny", "Znak"},
};

// Gathers the search widgets of the shared program by their object names. A fresh Search is built
// in each test, and every one points at the same widgets.
struct Search
{
    // Titles, authors and publishers map to the boxes numbered 3, 2 and 1. Swapping a name would
    // send a pick to the wrong condition.
    explicit Search(StartedProgram &program)
        : page(program.app->libraryPage)
        , titles(program.named<QComboBox>("AdvSmoothComboBox3"))
        , authors(program.named<QComboBox>("AdvSmoothComboBox2"))
        , publishers(program.named<QComboBox>("AdvSmoothComboBox1"))
        , titleEdit(program.named<QLineEdit>("AdvEdit1"))
        , grid(program.named<DataGrid>("DBAdvGrid6"))
    {}

    LibraryPage *page;
    QComboBox *titles;
    QComboBox *authors;
    QComboBox *publishers;
    QLineEdit *titleEdit;
    DataGrid *grid;
};

// Returns every item text in list order, including the empty first item, so a comparison checks
// both the content and the order.
QStringList items(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// Picks an item as the user does; "" is the empty first item.
void pick(QComboBox *list, const QString &text)
{
    // An empty text goes to index 0 instead of calling findText, because the first item is the
    // empty one. findText gives -1 for an absent text, and the check below then fails with that
    // text as its message.
    const int index = text.isEmpty() ? 0 : list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. Emitting
    // it here makes the page react as it does to a click.
    Q_EMIT list->activated(index);
}

// Sorts a copy so that the found titles can be compared as a set. The order of the grid is checked
// separately, by author.
QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

} // namespace

class TestCatalogueSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsAtStartUp();
    void searchByLists_data();
    void searchByLists();
    void searchByTitle_data();
    void searchByTitle();
    void keysTypedDuringASearchSearchOnce();

private:
    // One program for the searches, which change no data.
    StartedProgram *program();
    std::unique_ptr<StartedProgram> m_program;
};

// Builds the program on the first call and keeps it for the whole class. Books and names go in
// before startSchool so that the lists filled at start-up contain them.
StartedProgram *TestCatalogueSearch::program()
{
    if (!m_program) {
        m_program = std::make_unique<StartedProgram>();
        addBooks(*m_program, books);
        // The names are added out of alphabetical order, so the sorted lists expected in
        // listsAtStartUp show that the program sorts them itself.
        addNames(*m_program, "autorzy", {"Sienkiewicz Henryk", "Prus Bolesław"});
        addNames(*m_program, "wydawnictwa", {"Znak", "Iskry"});
        m_program->startSchool();
        showPage(*m_program, libraryPage);
    }
    return m_program.get();
}

void TestCatalogueSearch::initTestCase()
{
    // Starts the shared program before any test; later calls to program() return this same one.
    program();
}

void TestCatalogueSearch::listsAtStartUp()
{
    StartedProgram &started = *program();
    const Search search(started);
    const DataModule &ndb = *started.app->ndb;

    QCOMPARE(items(search.authors), (QStringList{"", "Prus Bolesław", "Sienkiewicz Henryk"}));
    QCOMPARE(items(search.publishers), (QStringList{"", "Iskry", "Znak"}));
    // Every book gives an item in title order; one without a title reads
    // "Bez tytułu".
    QStringList titles = rows(started, "select coalesce(tytul, 'Bez tytułu') from ksiazki order by tytul");
    titles.prepend("");
    QCOMPARE(items(search.titles), titles);
    // Duplicate titles are kept: each of the two books gives its own item.
    QVERIFY(items(search.titles).count("Potop") == 2);
    // Nothing selected, nothing searched, no grid moved off its first row.
    for (const QComboBox *list : {search.titles, search.authors, search.publishers})
        QCOMPARE(list->currentIndex(), -1);
    // The books' data set still holds only the catalogue statement, meaning no search has replaced
    // its SQL.
    QCOMPARE(ndb.qksiazki->sql(), QStringList{DataModule::catalogueStatement()});
    for (const DataSet *dataSet : {ndb.qksiazki, ndb.qwyd, ndb.qaut})
        QCOMPARE(dataSet->currentRow(), 0);
}

void TestCatalogueSearch::searchByLists_data()
{
    QTest::addColumn<QStringList>("picks"); // publisher, author, title, in the order picked
    QTest::addColumn<QStringList>("found");

    // "-" leaves that list as it is, "" picks its empty item, and "<null>" in found stands for the
    // untitled book.
    QTest::newRow("publisher") << QStringList{"Iskry", "-", "-"}
                               << QStringList{"<null>", "Lalka", "mały żółw", "Potop"};
    QTest::newRow("publisher and author") << QStringList{"Iskry", "Prus Bolesław", "-"}
                                          << QStringList{"<null>", "Lalka"};
    QTest::newRow("all three") << QStringList{"Znak", "Sienkiewicz Henryk", "Potop"} << QStringList{"Potop"};
    QTest::newRow("title alone, twice on the shelf") << QStringList{"-", "-", "Potop"}
                                                     << QStringList{"Potop", "Potop"};
    // The item of the books without a title finds them.
    QTest::newRow("without a title") << QStringList{"-", "Prus Bolesław", "Bez tytułu"} << QStringList{"<null>"};
    // With every list on its empty item, found stays empty and searchByLists fills it with every
    // title in the table.
    QTest::newRow("back to all") << QStringList{"", "", ""} << QStringList{};
}

void TestCatalogueSearch::searchByLists()
{
    QFETCH(QStringList, picks);
    QFETCH(QStringList, found);

    StartedProgram &started = *program();
    const Search search(started);
    // Publisher, author, title: the same order as the picks column.
    const QList<QComboBox *> lists{search.publishers, search.authors, search.titles};
    // Each row starts from all lists on their empty item.
    for (QComboBox *list : lists)
        pick(list, "");
    for (int i = 0; i < lists.size(); ++i) {
        if (picks.at(i) != "-")
            pick(lists.at(i), picks.at(i));
    }
    if (found.isEmpty())
        found = rows(started, "select tytul from ksiazki");

    QStringList shown = gridColumn(search.grid, 4);
    // The untitled book shows as an empty cell. Mapping empty cells to null lets it match the
    // untitled entry in found.
    shown.replaceInStrings(QRegularExpression("^$"), null);
    QCOMPARE(sorted(shown), sorted(found));
    // Ordered by author.
    const QStringList authors = gridColumn(search.grid, 3);
    // Sorts a copy of the author column by each author's first position in the database's author
    // order. Equal authors are equal strings, so sort stability does not matter, and the copy
    // equals the column exactly when the grid is already in that order.
    QStringList byAuthor = authors;
    const QStringList ordered = rows(started, "select autor from ksiazki order by autor");
    std::sort(byAuthor.begin(), byAuthor.end(),
              [&](const QString &a, const QString &b) { return ordered.indexOf(a) < ordered.indexOf(b); });
    QCOMPARE(authors, byAuthor);
    // Each row ends with no unexpected answer counted by the fixture.
    QCOMPARE(started.answers.unexpected(), 0);
}

void TestCatalogueSearch::searchByTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found"); // in the grid's order; empty: every book with a title

    QTest::newRow("Polish letters, lower case") << "żółw" << QStringList{"mały żółw", "ŻÓŁW I ZAJĄC"};
    QTest::newRow("Polish letters, upper case") << "ŻÓŁW" << QStringList{"mały żółw", "ŻÓŁW I ZAJĄC"};
    // Mixed case "otO" still finds both "Potop" books.
    QTest::newRow("part of a word") << "otO" << QStringList{"Potop", "Potop"};
    QTest::newRow("a quote") << "o'b" << QStringList{"O'Brien"};
    QTest::newRow("percent is a letter") << "100%" << QStringList{"Zysk 100% pewny"};
    QTest::newRow("underscore is a letter") << "m_n" << QStringList{"Dom_nad_rozlewiskiem"};
    // "-" means nothing is found, which is not the same as an empty list (every titled book).
    QTest::newRow("nothing found") << "Krzyżacy" << QStringList{"-"};
    // One character longer than CatalogueSearch::columnLength: the search must find nothing and
    // raise no unexpected answer.
    QTest::newRow("longer than any title") << QString(CatalogueSearch::columnLength + 1, 'a') << QStringList{"-"};
    QTest::newRow("empty: every book with a title") << "" << QStringList{};
}

void TestCatalogueSearch::searchByTitle()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);

    StartedProgram &started = *program();
    const Search search(started);
    // Turns the markers into the expected grid column. For an empty text, every titled book is
    // expected, in the database's title order.
    if (found == QStringList{"-"})
        found.clear();
    else if (found.isEmpty())
        found = rows(started, "select tytul from ksiazki where tytul is not null order by tytul");

    search.titleEdit->setText(text);
    // The title search can be deferred. QTRY_VERIFY processes events and polls until nothing is
    // pending, or fails when it times out.
    QTRY_VERIFY(!search.page->search()->isTitleSearchPending());

    QCOMPARE(gridColumn(search.grid, 4), found);
    QCOMPARE(started.answers.unexpected(), 0);
    QVERIFY(started.app->ndb->qksiazki->isActive());
    // Clearing the field and waiting leaves the shared program on the full list for the next row
    // or test.
    search.titleEdit->clear();
    QTRY_VERIFY(!search.page->search()->isTitleSearchPending());
}

void TestCatalogueSearch::keysTypedDuringASearchSearchOnce()
{
    StartedProgram &started = *program();
    const Search search(started);
    // Counts titleSearched emissions; the first argument of each is the text that was searched.
    QSignalSpy searched(search.page->search(), &CatalogueSearch::titleSearched);

    // A single key is searched as soon as the program is free.
    search.titleEdit->setFocus();
    typeText(search.titleEdit, "F");
    // One pass of the event loop lets the pending search for the single key run.
    QCoreApplication::processEvents();
    QCOMPARE(searched.size(), 1);
    QCOMPARE(gridColumn(search.grid, 4), QStringList{"Faraon"});

    // Keys arriving together, as they do behind a running search, give one
    // search of the text they make.
    typeText(search.titleEdit, "arq");
    // The three keys were typed with no event processing between them, so the count goes from 1 to
    // 2, not to 4. The one search uses "F" plus "arq".
    QCoreApplication::processEvents();
    QCOMPARE(searched.size(), 2);
    QCOMPARE(searched.last().first().toString(), QStringLiteral("Farq"));
    // No title contains "Farq", so the grid is empty.
    QCOMPARE(gridColumn(search.grid, 4), QStringList{});
    search.titleEdit->clear();
    QTRY_VERIFY(!search.page->search()->isTitleSearchPending());
}

QTEST_MAIN(TestCatalogueSearch)
#include "tst_cataloguesearch.moc"
