// The catalogue's searches choose among the books the program holds: over
// one database of awkward books, each search shows the very rows, in the
// order, that the database's own query gives (ties, which the database
// leaves in no particular order, may come in any order among themselves);
// the title search ignores letter case and Polish diacritics on both sides.
// The program's own writes show in the next search without the books being
// read again, and the book list printout and the lending window take the
// rows the grid shows. A title typed key by key is read in slices: the grid
// shows only a search read to its end, never part of one, and what acts on
// the books shown waits for it.

#include "bookdialog.h"
#include "cataloguesearch.h"
#include "dataedits.h"
#include "lending.h"
#include "librarypage.h"
#include "libraryfixture.h"
#include "printouts.h"
#include "reportpreview.h"
#include "textfold.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>

#include <optional>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

const QString longTitle = QString(CatalogueSearch::columnLength, QLatin1Char('x'));

// Titles, authors, publishers and borrowers that tell a careless match or
// order from the database's: letter case, Polish letters and their order,
// trailing blanks (which the database does not count), empty and null
// texts, the database's pattern characters and quotes.
const QList<Book> awkwardBooks{
    {"Mały żółw", "Krasicki Ignacy", "Iskry"},
    {"ŻÓŁW I ZAJĄC", "krasicki ignacy", "Znak"},
    {"Łódź nocą", "Łęcki Jan", "Iskry", "Nowak Jan"},
    {"łódka", "Lem Stanisław", "iskry"},
    {"Lodowisko", "Lem Stanisław", "Iskry "},
    {"O'Brien", "Prus Bolesław", "Znak", "ćwik Ola"},
    {"Zysk 100% pewny", "Prus Bolesław ", "Znak"},
    {"Zysk 1000 pewny", "Prus Bolesław", null},
    {"Dom_nad_rozlewiskiem", null, "Znak", "Cwik Ola"},
    {"Dom nad rozlewiskiem", "", ""},
    {null, "Prus Bolesław", "Iskry"},
    {null, null, null, "Łukasz Ewa"},
    {"", "Żeromski Stefan", "Znak"},
    {"Bez tytułu", "Żeromski Stefan", "Iskry"},
    {"Potop", "Sienkiewicz Henryk", "Iskry", "Lis Adam"},
    {"potop", "Sienkiewicz Henryk", "Znak", "Lis Adam"},
    {"Potop ", "Sienkiewicz Henryk", "Znak"},
    {"POTOP", "sienkiewicz henryk", "Znak"},
    {"Ćma", "Ćwik Ola", "Znak"},
    {"Cma", "Cwik Ola", "Znak", "nowak jan"},
    {"Czarny", "Czarnecki Adam", "Znak"},
    {"Źdźbło", "Źrebiec Ala", "Iskry"},
    {"Żaba", "Żak Ala", "Iskry"},
    {"Zebra", "Zając Zofia", "Iskry"},
    {"10 lat", "Nowak Jan", "Znak"},
    {"2 lata", "Nowak Jan", "Znak"},
    {"Crème brûlée", "Ąbel Anna", "Znak"},
    {longTitle, "Nowak Jan", "Znak"},
};

QList<qint64> column(const DataSet &books, const QString &name)
{
    QList<qint64> values;
    const int index = books.columnIndex(name);
    for (int row = 0; row < books.recordCount(); ++row)
        values << books.valueAt(row, index).toLongLong();
    return values;
}

QList<qint64> queried(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        qFatal("%s", qPrintable(sql));
    for (const QVariant &value : values)
        query.addBindValue(value);
    query.exec();
    QList<qint64> rids;
    while (query.next())
        rids << query.value(0).toLongLong();
    return rids;
}

// Where the database places each book in the order of a column: books it
// holds equal there share a place.
QHash<qint64, int> places(QSqlDatabase db, const QString &orderColumn)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("select rid, dense_rank() over (order by %1) from ksiazki").arg(orderColumn));
    QHash<qint64, int> place;
    while (query.next())
        place.insert(query.value(0).toLongLong(), query.value(1).toInt());
    return place;
}

// Empty when the books shown are those expected, in the same order up to
// books the database holds equal in the order's column.
QString difference(const QList<qint64> &shown, const QList<qint64> &expected, const QHash<qint64, int> &place)
{
    QList<qint64> a = shown;
    QList<qint64> b = expected;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    const auto text = [](const QList<qint64> &rids) {
        QStringList parts;
        for (qint64 rid : rids)
            parts << QString::number(rid);
        return parts.join(QLatin1Char(' '));
    };
    if (a != b)
        return QStringLiteral("other books: shown %1, expected %2").arg(text(shown), text(expected));
    QList<qint64> shownPlaces;
    QList<qint64> expectedPlaces;
    for (qint64 rid : shown)
        shownPlaces << place.value(rid);
    for (qint64 rid : expected)
        expectedPlaces << place.value(rid);
    if (shownPlaces != expectedPlaces)
        return QStringLiteral("another order: shown %1, expected %2").arg(text(shown), text(expected));
    return {};
}

// The title search as the program means it: every book whose title contains
// the text, folded on both sides, in the database's title order.
QList<qint64> foldedTitleSearch(QSqlDatabase db, const QString &text)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("select rid, tytul from ksiazki order by tytul"));
    const QString wanted = foldedForSearch(text);
    QList<qint64> rids;
    while (query.next()) {
        if (!query.value(1).isNull() && foldedForSearch(query.value(1).toString()).contains(wanted))
            rids << query.value(0).toLongLong();
    }
    return rids;
}

// One search, as the catalogue's controls ask for it.
struct Step
{
    enum Kind { Title, Lists, LentOnly, AllBooks } kind;
    QString text;                                           // Title
    std::optional<QString> publisher, author, title;        // Lists
};

void run(CatalogueSearch *search, const Step &step)
{
    switch (step.kind) {
    case Step::Title:
        search->searchByTitle(step.text);
        break;
    case Step::Lists:
        search->searchByLists(step.publisher, step.author, step.title);
        break;
    case Step::LentOnly:
        search->showLentOnly(true);
        break;
    case Step::AllBooks:
        search->showLentOnly(false);
        break;
    }
}

Step title(const QString &text)
{
    return {Step::Title, text, {}, {}, {}};
}

Step lists(std::optional<QString> publisher, std::optional<QString> author, std::optional<QString> title)
{
    return {Step::Lists, {}, std::move(publisher), std::move(author), std::move(title)};
}

// The query the catalogue ran for a search, and the column it ordered by.
struct Query
{
    QString sql;
    QVariantList values;
    QString orderColumn;
};

Query queryOf(const Step &step)
{
    switch (step.kind) {
    case Step::Title:
        if (step.text.size() > CatalogueSearch::columnLength)
            return {"select rid from ksiazki where 1 = 0", {}, "tytul"};
        return {"select rid from ksiazki where upper(tytul) containing upper(?) order by tytul", {step.text}, "tytul"};
    case Step::Lists: {
        QStringList conditions;
        QVariantList values;
        if (step.publisher) {
            conditions << "wydawnictwo = ?";
            values << *step.publisher;
        }
        if (step.author) {
            conditions << "autor = ?";
            values << *step.author;
        }
        if (step.title) {
            conditions << (*step.title == CatalogueSearch::untitled ? "(tytul = ? or tytul is null)" : "tytul = ?");
            values << *step.title;
        }
        const QString where = conditions.isEmpty() ? QString() : " where " + conditions.join(" and ");
        return {"select rid from ksiazki" + where + " order by autor", values, "autor"};
    }
    case Step::LentOnly:
        return {"select rid from ksiazki where wypoz = 1 order by wypozyczyl", {}, "wypozyczyl"};
    case Step::AllBooks:
        return {"select rid from ksiazki order by tytul", {}, "tytul"};
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestHeldSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameAsTheQuery_data();
    void sameAsTheQuery();
    void typedKeysNarrowAndWiden();
    void writesShowWithoutAReread_data();
    void writesShowWithoutAReread();
    void printoutAndLendingTakeTheRowsShown();
    void typedSearchShowsOnlyWholeResults_data();
    void typedSearchShowsOnlyWholeResults();
    void printoutWaitsForTheTypedSearch();

private:
    // One program for the searches, which change no data.
    StartedProgram *program();
    std::unique_ptr<StartedProgram> m_program;
};

StartedProgram *TestHeldSearch::program()
{
    if (!m_program) {
        m_program = std::make_unique<StartedProgram>();
        addBooks(*m_program, awkwardBooks);
        // Out without a borrower's name, and back with one left behind.
        exec(m_program->db(), "update ksiazki set wypoz = 1 where tytul = 'Czarny'");
        exec(m_program->db(), "update ksiazki set wypoz = 0, wypozyczyl = 'Lis Adam' where tytul = 'Zebra'");
        m_program->startSchool();
        showPage(*m_program, libraryPage);
    }
    return m_program.get();
}

void TestHeldSearch::initTestCase()
{
    program();
}

void TestHeldSearch::sameAsTheQuery_data()
{
    QTest::addColumn<QList<Step>>("steps");
    // Whether the query the catalogue ran found the same books as the
    // folding rule: the database's upper case keeps Polish diacritics.
    QTest::addColumn<bool>("queryAgrees");

    const std::nullopt_t any = std::nullopt;
    QTest::newRow("empty text: every book with a title") << QList<Step>{title("")} << true;
    QTest::newRow("one letter") << QList<Step>{title("e")} << true;
    QTest::newRow("a finds ą") << QList<Step>{title("a")} << false;
    QTest::newRow("ŻÓŁW finds żółw") << QList<Step>{title("ŻÓŁW")} << true;
    QTest::newRow("żółw") << QList<Step>{title("żółw")} << true;
    QTest::newRow("zolw finds Mały żółw") << QList<Step>{title("zolw")} << false;
    QTest::newRow("lodz finds Łódź") << QList<Step>{title("lodz")} << false;
    QTest::newRow("Ł finds every l") << QList<Step>{title("Ł")} << false;
    QTest::newRow("creme finds Crème") << QList<Step>{title("creme")} << false;
    QTest::newRow("a quote") << QList<Step>{title("o'b")} << true;
    QTest::newRow("a quote alone") << QList<Step>{title("'")} << true;
    QTest::newRow("percent alone") << QList<Step>{title("%")} << true;
    QTest::newRow("percent") << QList<Step>{title("100%")} << true;
    QTest::newRow("underscore alone") << QList<Step>{title("_")} << true;
    QTest::newRow("underscore") << QList<Step>{title("m_n")} << true;
    QTest::newRow("letter case") << QList<Step>{title("pOtOp")} << true;
    QTest::newRow("trailing blank") << QList<Step>{title("potop ")} << true;
    QTest::newRow("as long as the column") << QList<Step>{title(longTitle)} << true;
    QTest::newRow("longer than the column") << QList<Step>{title(longTitle + "x")} << true;
    QTest::newRow("Bez tytułu as text") << QList<Step>{title(CatalogueSearch::untitled)} << true;
    QTest::newRow("nothing found") << QList<Step>{title("Krzyżacy")} << true;

    QTest::newRow("lists: every book, by author") << QList<Step>{lists(any, any, any)} << true;
    QTest::newRow("lists: publisher") << QList<Step>{lists("Iskry", any, any)} << true;
    QTest::newRow("lists: empty publisher") << QList<Step>{lists("", any, any)} << true;
    QTest::newRow("lists: author") << QList<Step>{lists(any, "Prus Bolesław", any)} << true;
    QTest::newRow("lists: Polish author") << QList<Step>{lists(any, "Ćwik Ola", any)} << true;
    QTest::newRow("lists: publisher and author") << QList<Step>{lists("Znak", "Sienkiewicz Henryk", any)} << true;
    QTest::newRow("lists: title") << QList<Step>{lists(any, any, "Potop")} << true;
    QTest::newRow("lists: Bez tytułu") << QList<Step>{lists(any, any, CatalogueSearch::untitled)} << true;
    QTest::newRow("lists: all three") << QList<Step>{lists("Iskry", "Prus Bolesław", CatalogueSearch::untitled)}
                                      << true;

    QTest::newRow("lent only") << QList<Step>{{Step::LentOnly, {}, {}, {}, {}}} << true;
    QTest::newRow("lent only, then all books") << QList<Step>{{Step::LentOnly, {}, {}, {}, {}}, {Step::AllBooks, {}, {}, {}, {}}}
                                               << true;
    // The one used last decides.
    QTest::newRow("lent only, then a title") << QList<Step>{{Step::LentOnly, {}, {}, {}, {}}, title("p")} << true;
    QTest::newRow("a title, then lent only") << QList<Step>{title("p"), {Step::LentOnly, {}, {}, {}, {}}} << true;
    QTest::newRow("lists, then a title") << QList<Step>{lists("Znak", any, any), title("POTOP")} << true;
    QTest::newRow("a title, then lists") << QList<Step>{title("potop"), lists(any, "Sienkiewicz Henryk", any)}
                                         << true;
}

void TestHeldSearch::sameAsTheQuery()
{
    QFETCH(QList<Step>, steps);
    QFETCH(bool, queryAgrees);

    StartedProgram &started = *program();
    DataSet &books = *started.app->ndb->qksiazki;
    CatalogueSearch *search = started.app->libraryPage->search();
    for (const Step &step : steps)
        run(search, step);
    const Step &last = steps.last();
    const Query query = queryOf(last);
    const QHash<qint64, int> place = places(started.db(), query.orderColumn);
    const QList<qint64> shown = column(books, "rid");

    if (last.kind == Step::Title) {
        const QString wrong = difference(shown, foldedTitleSearch(started.db(), last.text), place);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
    const QList<qint64> byQuery = queried(started.db(), query.sql, query.values);
    const QString wrong = difference(shown, byQuery, place);
    if (queryAgrees)
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    else
        QVERIFY2(!wrong.isEmpty(), "the folding finds what the query missed");

    // The first book found is the current one, as after a query.
    QCOMPARE(books.currentRow(), shown.isEmpty() ? -1 : 0);
    QCOMPARE(started.answers.unexpected(), 0);
}

void TestHeldSearch::typedKeysNarrowAndWiden()
{
    StartedProgram &started = *program();
    DataSet &books = *started.app->ndb->qksiazki;
    auto *edit = started.named<QLineEdit>("AdvEdit1");
    const QHash<qint64, int> place = places(started.db(), "tytul");
    // Typed on, deleted back and typed anew: each text finds what it finds
    // alone, whatever the text before it found.
    for (const QString &text : {"p", "po", "pot", "pota", "pot", "p", "", "ł", "łó", "ó", "lodz", "lodzi"}) {
        edit->setText(text);
        QTRY_VERIFY(!started.app->libraryPage->search()->isTitleSearchPending());
        const QString wrong = difference(column(books, "rid"), foldedTitleSearch(started.db(), text), place);
        QVERIFY2(wrong.isEmpty(), qPrintable(text + ": " + wrong));
    }
    edit->clear();
    QTRY_VERIFY(!started.app->libraryPage->search()->isTitleSearchPending());
}

void TestHeldSearch::writesShowWithoutAReread_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<Step>("search");

    QTest::newRow("add") << "add" << title("potop");
    QTest::newRow("retitle: found now") << "retitle" << title("potop");
    QTest::newRow("retitle: to the top of the title order") << "retitle to the top" << title("");
    QTest::newRow("retitle: found no more") << "retitle away" << title("żaba");
    QTest::newRow("delete") << "delete" << title("");
    QTest::newRow("lend") << "lend" << Step{Step::LentOnly, {}, {}, {}, {}};
    QTest::newRow("return") << "return" << Step{Step::LentOnly, {}, {}, {}, {}};
    // Taken back from the loans list while the catalogue shows other books.
    QTest::newRow("return of a book not shown") << "return hidden" << Step{Step::LentOnly, {}, {}, {}, {}};
    QTest::newRow("lend, then lists") << "lend" << lists("Iskry", std::nullopt, std::nullopt);
}

void TestHeldSearch::writesShowWithoutAReread()
{
    QFETCH(QString, write);
    QFETCH(Step, search);

    StartedProgram started;
    addBooks(started, {{"Żaba", "Żak Ala", "Iskry"},
                       {"Lalka", "Prus Bolesław", "Znak", "Nowak Jan"},
                       {"Potop", "Sienkiewicz Henryk", "Iskry"},
                       {"Ćma", "Ćwik Ola", "Znak"}});
    addClass(started, 1, "1a", {"Adamska Ala"});
    // Entered today and never lent: "Potop" may still be deleted as a mistake.
    exec(started.db(), "update ksiazki set data_wpisu = current_date where tytul = 'Potop'");
    started.startSchool();
    showPage(started, libraryPage);
    DataSet &books = *started.app->ndb->qksiazki;
    BookDialog *dialog = started.app->ksiazka;
    const auto field = [dialog](const QString &name) { return dialog->findChild<DataLineEdit *>(name); };
    // Written behind the program's back: only a re-read would show it.
    exec(started.db(), "insert into ksiazki (tytul, autor, wypoz, wypozyczyl) values ('Potop ukryty', 'Nowak Jan', 1, 'Zięba Ola')");
    const qint64 hidden = queried(started.db(), "select rid from ksiazki where tytul = 'Potop ukryty'").first();

    // The book the write is about: the grid's second row, "Lalka".
    clickRow(started.named<DataGrid>("DBAdvGrid6"), 1);
    if (write == "add") {
        started.answers.then(inDialog("ok", [&] { typeText(field("tytul"), "Potop nowy"); }));
        started.named<QPushButton>("AdvGlowButton5")->click();
    } else if (write.startsWith("retitle")) {
        const QString to = write == "retitle" ? "Potop trzeci" : write == "retitle away" ? "Bocian" : "Bajki";
        if (write == "retitle away")
            books.locate("tytul", "Żaba");
        started.answers.then(inDialog("ok", [&] { replaceText(field("tytul"), to); }));
        started.named<QPushButton>("AdvGlowButton11")->click();
    } else if (write == "delete") {
        // A book that is out cannot be deleted.
        books.locate("tytul", "Potop");
        started.answers.then(ModalAnswers::clickButton("okButton"));
        started.named<QPushButton>("AdvGlowButton45")->click();
    } else if (write == "lend") {
        books.locate("tytul", "Potop");
        started.named<QPushButton>("AdvGlowButton6")->click();
        started.app->Form18->confirmButton()->click();
    } else if (write == "return hidden") {
        books.locate("tytul", "Potop");
        const qint64 potop = books.value("rid").toLongLong();
        started.named<QPushButton>("AdvGlowButton6")->click();
        started.app->Form18->confirmButton()->click();
        run(started.app->libraryPage->search(), title("żaba"));
        started.answers.then(ModalAnswers::pressOkInMessageBox());
        returnLoanedBook(*started.app, potop);
    } else if (write == "return") {
        started.answers.then(ModalAnswers::pressOkInMessageBox());
        started.named<QPushButton>("AdvGlowButton12")->click();
    }
    QCOMPARE(started.answers.pending(), 0);
    QCOMPARE(started.answers.unexpected(), 0);

    run(started.app->libraryPage->search(), search);
    const Query query = queryOf(search);
    QList<qint64> expected = search.kind == Step::Title ? foldedTitleSearch(started.db(), search.text)
                                                        : queried(started.db(), query.sql, query.values);
    expected.removeAll(hidden);
    const QString wrong = difference(column(books, "rid"), expected, places(started.db(), query.orderColumn));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestHeldSearch::printoutAndLendingTakeTheRowsShown()
{
    StartedProgram &started = *program();
    DataSet &books = *started.app->ndb->qksiazki;
    started.app->libraryPage->search()->searchByTitle("zolw");
    const QStringList shown = gridColumn(started.named<DataGrid>("DBAdvGrid6"), 4);
    QCOMPARE(shown, (QStringList{"Mały żółw", "ŻÓŁW I ZAJĄC"}));

    QStringList printed;
    for (const QStringList &row : Reports::bookListData(books, "13.12.2026").rows)
        printed << row.first();
    QCOMPARE(printed, shown);

    // The lending window names the book the grid shows as current.
    clickRow(started.named<DataGrid>("DBAdvGrid6"), 1);
    started.named<QPushButton>("AdvGlowButton6")->click();
    QCOMPARE(started.app->Form18->bookLabel()->text(), "Książka: „ŻÓŁW I ZAJĄC”");
    started.app->Form18->cancelButton()->click();
    QCOMPARE(started.answers.unexpected(), 0);
}

void TestHeldSearch::typedSearchShowsOnlyWholeResults_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("finalText");

    // A newer key drops the unfinished search; another search drops it too.
    QTest::newRow("a key typed") << "key" << "po";
    QTest::newRow("the box cleared") << "clear" << "";
    QTest::newRow("a list search") << "lists" << QString();
    // Retitled ahead of the titles read so far: the rows move under the
    // search, which must read them anew.
    QTest::newRow("a book retitled") << "retitle" << "p";
}

void TestHeldSearch::typedSearchShowsOnlyWholeResults()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, finalText);

    StartedProgram started;
    addBooks(started, awkwardBooks);
    started.startSchool();
    showPage(started, libraryPage);
    DataSet &books = *started.app->ndb->qksiazki;
    CatalogueSearch *search = started.app->libraryPage->search();
    // This program's grid: the one of the other tests is open too.
    auto *grid = started.app->libraryPage->findChild<DataGrid *>("DBAdvGrid6");
    QVERIFY(grid);
    search->searchByTitle("");
    const QList<qint64> before = column(books, "rid");
    const QString currentBefore = books.value("tytul").toString();

    // Three titles a slice: a search over these books takes several turns.
    CatalogueSearch::setTitlesPerSlice(3);
    const auto wholeSlices = qScopeGuard([] { CatalogueSearch::setTitlesPerSlice(0); });
    // What the grid and the current book were given, each time.
    QList<QList<qint64>> shown;
    QStringList current;
    QObject listening; // gone before the program closes its books
    connect(&books, &DataSet::rowsReset, &listening, [&] { shown << column(books, "rid"); });
    connect(&books, &DataSet::currentRowMoved, &listening, [&] { current << books.value("tytul").toString(); });

    bool searching = false;
    QList<qint64> gridWhileSearching;
    search->titleTyped("p");
    // Queued behind the first slice: the search has read three titles.
    QMetaObject::invokeMethod(
        this,
        [&] {
            searching = search->isTitleSearchPending();
            gridWhileSearching = column(books, "rid");
            if (meanwhile == "key") {
                search->titleTyped("po");
            } else if (meanwhile == "clear") {
                search->titleTyped("");
            } else if (meanwhile == "lists") {
                search->searchByLists("Znak", std::nullopt, std::nullopt);
            } else {
                // From last in the title order to first.
                books.locate("tytul", "Źdźbło");
                books.edit();
                books.setValue("tytul", "A pszczoła");
                books.post();
            }
        },
        Qt::QueuedConnection);
    QTRY_VERIFY(searching && !search->isTitleSearchPending());

    QCOMPARE(gridWhileSearching, before);
    QCOMPARE(grid->gridModel()->rowCount(), int(books.recordCount()));
    // One reset with what was searched for last; before it (the retitled
    // book's own), every book still shown.
    QVERIFY(!shown.isEmpty());
    if (meanwhile != "retitle")
        QCOMPARE(shown.size(), 1);
    for (qsizetype i = 0; i + 1 < shown.size(); ++i)
        QCOMPARE(shown.at(i).size(), before.size());
    const Step last = meanwhile == "lists" ? lists("Znak", std::nullopt, std::nullopt) : title(finalText);
    const Query query = queryOf(last);
    const QList<qint64> expected = last.kind == Step::Title ? foldedTitleSearch(started.db(), finalText)
                                                            : queried(started.db(), query.sql, query.values);
    const QString wrong = difference(shown.last(), expected, places(started.db(), query.orderColumn));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(column(books, "rid"), shown.last());
    // The current book moved once the search was read whole, to the first
    // book found (the retitle moves it first, to the book it retitles).
    QCOMPARE(current.size(), meanwhile == "retitle" ? 2 : 1);
    QCOMPARE(current.last(), books.valueAt(0, books.columnIndex("tytul")).toString());
    if (meanwhile == "key")
        QVERIFY(current.last() != currentBefore);
    QCOMPARE(started.answers.unexpected(), 0);
}

void TestHeldSearch::printoutWaitsForTheTypedSearch()
{
    StartedProgram &started = *program();
    CatalogueSearch *search = started.app->libraryPage->search();
    search->searchByTitle("");
    CatalogueSearch::setTitlesPerSlice(2);
    const auto wholeSlices = qScopeGuard([] { CatalogueSearch::setTitlesPerSlice(0); });

    QStringList printed;
    started.answers.then([&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        for (const QStringList &row : preview->report().data().rows)
            printed << row.first();
        preview->reject();
    });
    // Clicked twice while the typed title is still being searched for.
    search->titleTyped("zolw");
    started.named<QPushButton>("AdvGlowButton17")->click();
    started.named<QPushButton>("AdvGlowButton17")->click();
    QVERIFY(search->isTitleSearchPending());
    QTRY_VERIFY(!search->isTitleSearchPending());
    QTRY_COMPARE(started.answers.pending(), 0);
    QCOMPARE(printed, (QStringList{"Mały żółw", "ŻÓŁW I ZAJĄC"}));
    QCOMPARE(gridColumn(started.named<DataGrid>("DBAdvGrid6"), 4), printed);
    // Printed once.
    QCOMPARE(started.answers.unexpected(), 0);
}

QTEST_MAIN(TestHeldSearch)
#include "tst_heldsearch.moc"
