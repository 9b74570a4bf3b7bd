// The book catalogue: the book dialog for a new and an existing book (the
// author and publisher kept unless the user changes them), its dictionary
// buttons, a refused save, and deleting a book.

#include "bookdialog.h"
#include "dataedits.h"
#include "dictionarydialog.h"
#include "libraryfixture.h"

#include <QComboBox>
#include <QPushButton>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

// Rows come back in insertion order (rid), one string per row; as the expected values show, fields
// are joined with "|", null reads "<null>" and an empty text stays empty.
const QString bookColumns = QStringLiteral("select tytul, autor, wydawnictwo, rok from ksiazki order by rid");

// Widgets of the catalogue page. Every test builds it after startSchool and showPage, so each
// lookup finds the page's widgets and the book dialog the program already holds.
struct Catalogue
{
    explicit Catalogue(StartedProgram &program)
        : dialog(program.app->ksiazka)
        , grid(program.named<DataGrid>("DBAdvGrid6"))
        , newBook(program.named<QPushButton>("AdvGlowButton5"))
        , editBook(program.named<QPushButton>("AdvGlowButton11"))
        , deleteBook(program.named<QPushButton>("AdvGlowButton45"))
    {}

    // The dialog's line edit whose object name is the column name, such as "tytul" or "rok". Like
    // any findChild, it gives nullptr when no edit has that name.
    DataLineEdit *field(const QString &column) const { return dialog->findChild<DataLineEdit *>(column); }

    BookDialog *dialog;
    DataGrid *grid;
    QPushButton *newBook;
    QPushButton *editBook;
    QPushButton *deleteBook;
};

// Selects the item whose text matches exactly. If no item matches, QVERIFY2 fails the test with
// the missing text as message and returns from this helper only, leaving the list as it was.
void choose(QComboBox *list, const QString &text)
{
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
}

} // namespace

// Each slot makes its own StartedProgram and writes its own rows, so no test depends on another or
// on their order.
class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newBook_data();
    void newBook();
    void editBook_data();
    void editBook();
    void dictionaryButtonsKeepTheDialogOpen();
    void refusedSaveKeepsTheDialogOpen();
    void valueThatIsNoSumIsRefused();
    void deleteBook_data();
    void deleteBook();
};

// Rows cover a new book saved with both names, saved with neither, and cancelled; "books" is the
// expected content of bookColumns.
void TestCatalogue::newBook_data()
{
    QTest::addColumn<QString>("author"); // "-": none chosen
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("books");

    // Title, author, publisher and year all reach the table.
    QTest::newRow("both chosen") << "Prus Bolesław" << "Iskry" << true
                                 << QStringList{"Lalka|Prus Bolesław|Iskry|1890"};
    // The publisher starts on its empty item, the author on none.
    QTest::newRow("none chosen") << "-" << "-" << true << QStringList{"Lalka|<null>||1890"};
    // Cancelling stores nothing, so both the table and the grid stay empty.
    QTest::newRow("Anuluj") << "Prus Bolesław" << "Iskry" << false << QStringList{};
}

// The handler queued on program.answers runs when the book dialog opens from the click on
// "AdvGlowButton5". It fills the dialog and closes it, and the checks after the click see the
// result.
void TestCatalogue::newBook()
{
    QFETCH(QString, author);
    QFETCH(QString, publisher);
    QFETCH(bool, ok);
    QFETCH(QStringList, books);

    StartedProgram program;
    addNames(program, "autorzy", {"Prus Bolesław", "Orzeszkowa Eliza"});
    addNames(program, "wydawnictwa", {"Iskry"});
    program.startSchool();
    showPage(program, libraryPage);
    const Catalogue page(program);

    QString caption;
    program.answers.then([&](QWidget *modal) {
        QCOMPARE(modal, page.dialog);
        caption = page.dialog->title();
        // The author list opens on no item (-1), the publisher list on its empty item (0). Three
        // authors means the empty item plus the two names added above.
        QCOMPARE(page.dialog->authorList()->currentIndex(), -1);
        QCOMPARE(page.dialog->publisherList()->currentIndex(), 0);
        QCOMPARE(page.dialog->authorList()->count(), 3);
        typeText(page.field("tytul"), "Lalka");
        typeText(page.field("rok"), "1890");
        // "-" leaves a list as it opened: no author gives null, while the publisher's empty item
        // stores "" as the "none chosen" row shows.
        if (author != "-")
            choose(page.dialog->authorList(), author);
        if (publisher != "-")
            choose(page.dialog->publisherList(), publisher);
        (ok ? page.dialog->confirmButton() : page.dialog->cancelButton())->click();
    });
    page.newBook->click();

    // Pending 0 shows the queued handler ran. Unexpected 0 shows no other modal window appeared.
    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    QCOMPARE(caption, QStringLiteral("   Nowa książka"));
    QCOMPARE(rows(program, bookColumns), books);
    // After either confirming or cancelling, the dataset must be back in Browse, not left
    // inserting.
    QCOMPARE(program.app->ndb->qksiazki->state(), DataSet::State::Browse);
    // Column 4 of the grid is the title; after a cancel the grid holds no row.
    QCOMPARE(gridColumn(page.grid, 4), ok ? QStringList{"Lalka"} : QStringList{});
}

// "stored" is the single row afterwards as title|author|publisher; authorShown and publisherShown
// are what the lists must display when the dialog opens.
void TestCatalogue::editBook_data()
{
    QTest::addColumn<Book>("book");
    QTest::addColumn<QString>("author"); // "-": left as shown
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("authorShown");
    QTest::addColumn<QString>("publisherShown");
    QTest::addColumn<QString>("stored");

    // No borrower, so the book is stored as not lent.
    const Book known{"Lalka", "Prus Bolesław", "Iskry"};
    QTest::newRow("title only") << known << "-" << true << "Prus Bolesław" << "Iskry" << "Emancypantki|Prus Bolesław|Iskry";
    QTest::newRow("another author") << known << "Orzeszkowa Eliza" << true << "Prus Bolesław" << "Iskry"
                                    << "Emancypantki|Orzeszkowa Eliza|Iskry";
    QTest::newRow("Anuluj") << known << "Orzeszkowa Eliza" << false << "Prus Bolesław" << "Iskry"
                            << "Lalka|Prus Bolesław|Iskry";
    // Names the dictionaries no longer hold are shown and kept.
    QTest::newRow("names not in the dictionaries")
        << Book{"Lalka", "Nieznany Autor", "Dawne Wydawnictwo"} << "-" << true << "Nieznany Autor"
        << "Dawne Wydawnictwo" << "Emancypantki|Nieznany Autor|Dawne Wydawnictwo";
    // A book without them stays without them: no empty text appears.
    QTest::newRow("no names") << Book{"Lalka"} << "-" << true << "" << "" << "Emancypantki|<null>|<null>";
}

void TestCatalogue::editBook()
{
    QFETCH(Book, book);
    QFETCH(QString, author);
    QFETCH(bool, ok);
    QFETCH(QString, authorShown);
    QFETCH(QString, publisherShown);
    QFETCH(QString, stored);

    StartedProgram program;
    addNames(program, "autorzy", {"Prus Bolesław", "Orzeszkowa Eliza"});
    addNames(program, "wydawnictwa", {"Iskry", "Znak"});
    addBooks(program, {book});
    program.startSchool();
    showPage(program, libraryPage);
    const Catalogue page(program);

    // A new book first, cancelled, leaves the lists on their empty items:
    // editing must not write them over the book's names.
    program.answers.then([&](QWidget *) { page.dialog->cancelButton()->click(); });
    page.newBook->click();

    // Runs for the dialog opened by "AdvGlowButton11" on the one book of the grid.
    program.answers.then([&](QWidget *) {
        QCOMPARE(page.dialog->title(), QStringLiteral("   Nowa książka"));
        // The lists show the book's own names, even ones absent from the dictionaries, and "" for
        // a null name.
        QCOMPARE(page.dialog->authorList()->currentText(), authorShown);
        QCOMPARE(page.dialog->publisherList()->currentText(), publisherShown);
        // The title changes in every row, so even with the author left as shown the book is
        // written back.
        replaceText(page.field("tytul"), "Emancypantki");
        if (author != "-")
            choose(page.dialog->authorList(), author);
        (ok ? page.dialog->confirmButton() : page.dialog->cancelButton())->click();
    });
    page.editBook->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    // No order is needed: the table holds exactly one book.
    QCOMPARE(rows(program, "select tytul, autor, wydawnictwo from ksiazki"), QStringList{stored});
    // The grid's title must follow the table, e.g. "Emancypantki" from "Emancypantki|Prus
    // Bolesław|Iskry", or still "Lalka" after "Anuluj".
    QCOMPARE(gridColumn(page.grid, 4), QStringList{stored.section('|', 0, 0)});
}

// One book-dialog handler clicks dictionary buttons. Each click opens the dictionary dialog, which
// is answered in queue order: "Abecki Adam" confirmed, "Bellona" cancelled, "Iskry" confirmed.
void TestCatalogue::dictionaryButtonsKeepTheDialogOpen()
{
    StartedProgram program;
    addNames(program, "autorzy", {"Prus Bolesław"});
    addNames(program, "wydawnictwa", {"Znak"});
    program.startSchool();
    showPage(program, libraryPage);
    const Catalogue page(program);
    DictionaryDialog *dial = program.app->Dial;
    // The returned handler outlives this call, so name and ok are copied into it. Dial and the
    // page are locals of the test and are captured by reference.
    const auto typeInDial = [&](const QString &name, bool ok) {
        return [&, name, ok](QWidget *modal) {
            QCOMPARE(modal, dial);
            typeText(dial->findChild<DataLineEdit *>("DBAdvEdit1"), name);
            (ok ? dial->confirmButton() : dial->cancelButton())->click();
        };
    };

    QStringList authorsShown, publishersShown;
    program.answers
        .then([&](QWidget *) {
            typeText(page.field("tytul"), "Lalka");
            choose(page.dialog->publisherList(), "Znak");
            // The publisher is chosen before the author button, so the checks below prove an added
            // author leaves the other fields alone.
            page.dialog->findChild<QPushButton *>("addAuthorButton")->click();
            // Back in the book dialog, on the new author; the rest as typed.
            QVERIFY(page.dialog->isVisible());
            QCOMPARE(page.dialog->authorList()->currentText(), QStringLiteral("Abecki Adam"));
            QCOMPARE(page.field("tytul")->text(), QStringLiteral("Lalka"));
            QCOMPARE(page.dialog->publisherList()->currentText(), QStringLiteral("Znak"));
            page.dialog->findChild<QPushButton *>("addPublisherButton")->click();
            // Dropped in the dictionary's dialog: nothing changes here.
            QCOMPARE(page.dialog->publisherList()->currentText(), QStringLiteral("Znak"));
            page.dialog->findChild<QPushButton *>("addPublisherButton")->click();
            QCOMPARE(page.dialog->publisherList()->currentText(), QStringLiteral("Iskry"));
            // The lists are read while the book dialog is still open, before confirming closes it.
            for (int i = 0; i < page.dialog->authorList()->count(); ++i)
                authorsShown << page.dialog->authorList()->itemText(i);
            for (int i = 0; i < page.dialog->publisherList()->count(); ++i)
                publishersShown << page.dialog->publisherList()->itemText(i);
            page.dialog->confirmButton()->click();
        })
        .then(typeInDial("Abecki Adam", true))
        .then(typeInDial("Bellona", false))
        .then(typeInDial("Iskry", true));
    page.newBook->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(program.answers.unexpected(), 0);
    // A new entry stands where it was inserted, before the current row.
    QCOMPARE(authorsShown, (QStringList{"", "Abecki Adam", "Prus Bolesław"}));
    // Iskry stands before Znak, which was current when it was added.
    QCOMPARE(publishersShown, (QStringList{"", "Iskry", "Znak"}));
    QCOMPARE(rows(program, "select tytul, autor, wydawnictwo from ksiazki"), QStringList{"Lalka|Abecki Adam|Iskry"});
    // Bellona is absent from the dictionary because its dialog was cancelled.
    QCOMPARE(rows(program, "select autor from autorzy order by autor"), (QStringList{"Abecki Adam", "Prus Bolesław"}));
    QCOMPARE(rows(program, "select wydawnictwo from wydawnictwa order by wydawnictwo"), (QStringList{"Iskry", "Znak"}));
}

// A database trigger refuses an insert titled "zły". After the message box is pressed, the same
// dialog comes up again for the third handler, which fixes the title and saves.
void TestCatalogue::refusedSaveKeepsTheDialogOpen()
{
    StartedProgram program;
    exec(program.db(), "create exception e_no_title 'Podaj tytuł'");
    exec(program.db(), "create trigger t_no_title for ksiazki before insert as begin "
                       "if (new.tytul = 'zły') then exception e_no_title; end");
    program.startSchool();
    showPage(program, libraryPage);
    const Catalogue page(program);

    bool stillOpen = false;
    QString kept;
    program.answers
        .then([&](QWidget *) {
            typeText(page.field("tytul"), "zły");
            typeText(page.field("rok"), "2001");
            page.dialog->confirmButton()->click();
        })
        .then(ModalAnswers::pressOkInMessageBox())
        .then([&](QWidget *modal) {
            stillOpen = modal == page.dialog;
            kept = page.field("rok")->text();
            // The refused insert left no row behind.
            QCOMPARE(rows(program, bookColumns), QStringList{});
            replaceText(page.field("tytul"), "dobry");
            page.dialog->confirmButton()->click();
        });
    page.newBook->click();

    QVERIFY(stillOpen);
    QCOMPARE(kept, QStringLiteral("2001"));
    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    // Only the refusal showed a message box; the second save raised none.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.contains("Podaj tytuł"), qPrintable(boxes.first().text));
    // Author null and publisher "" because neither list was touched.
    QCOMPARE(rows(program, bookColumns), QStringList{"dobry|<null>||2001"});
}

// Same shape as the refused save, but here the program itself rejects "wartosc" text that is not
// an amount before anything is stored.
void TestCatalogue::valueThatIsNoSumIsRefused()
{
    StartedProgram program;
    program.startSchool();
    showPage(program, libraryPage);
    const Catalogue page(program);

    bool stillOpen = false;
    QString kept;
    program.answers
        .then([&](QWidget *) {
            typeText(page.field("tytul"), "Lalka");
            typeText(page.field("wartosc"), "dwadzieścia złotych");
            page.dialog->confirmButton()->click();
        })
        .then(ModalAnswers::pressOkInMessageBox())
        .then([&](QWidget *modal) {
            stillOpen = modal == page.dialog;
            kept = page.field("tytul")->text();
            // A space as thousands separator and the "zł" suffix are accepted, and the text is
            // stored as typed.
            replaceText(page.field("wartosc"), "1 250,00 zł");
            page.dialog->confirmButton()->click();
        });
    page.newBook->click();

    QVERIFY(stillOpen);
    QCOMPARE(kept, QStringLiteral("Lalka"));
    QCOMPARE(program.answers.pending(), 0);
    const QList<ModalAnswers::Seen> boxes = program.answers.messageBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.contains("Wartość „dwadzieścia złotych” nie jest kwotą"), qPrintable(boxes.first().text));
    QCOMPARE(rows(program, "select tytul, wartosc from ksiazki"), QStringList{"Lalka|1 250,00 zł"});
}

// "left" is the titles remaining, sorted by title. With Ok, Potop, the book on grid row 1, goes.
void TestCatalogue::deleteBook_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("Ok") << true << QStringList{"Lalka"};
    QTest::newRow("Anuluj") << false << QStringList{"Lalka", "Potop"};
}

void TestCatalogue::deleteBook()
{
    QFETCH(bool, ok);
    QFETCH(QStringList, left);

    StartedProgram program;
    // Only titles: the other fields are null, so neither book is lent.
    addBooks(program, {{"Lalka"}, {"Potop"}});
    // Entered today and never lent: rows that may still go as mistakes.
    exec(program.db(), "update ksiazki set data_wpisu = current_date");
    program.startSchool();
    showPage(program, libraryPage);
    const Catalogue page(program);
    // Selects the row to delete before the dialog is opened and dropped.
    clickRow(page.grid, 1);

    // A book begun and dropped leaves nothing the question could write.
    program.answers.then([&](QWidget *) {
        typeText(page.field("tytul"), "Szkic");
        page.dialog->cancelButton()->click();
    });
    page.newBook->click();
    // The row is selected again after the dropped book, so the deletion acts on Potop.
    clickRow(page.grid, 1);

    QString question;
    // Answers the confirmation and records its caption for the check below.
    program.answers.then(answerQuestion(ok, &question));
    page.deleteBook->click();

    QCOMPARE(program.answers.pending(), 0);
    QCOMPARE(question, QStringLiteral("Chcesz usunąć książkę?"));
    QCOMPARE(rows(program, "select tytul from ksiazki order by tytul"), left);
    // The grid must match the table after both a deletion and a refusal.
    QCOMPARE(gridColumn(page.grid, 4), left);
}

// QTEST_MAIN supplies main() running every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
