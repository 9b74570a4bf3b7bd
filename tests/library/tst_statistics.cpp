// The page "Statystyka": a year's figures from the loan register shown as
// charts and a table, another year chosen, the yearly report printed; the
// catalogue's current book untouched by any of it.

#include "fixedtoday.h"
#include "libraryfixture.h"
#include "loans.h"
#include "reportpreview.h"
#include "statisticspage.h"

#include <QBarSeries>
#include <QBarSet>
#include <QComboBox>
#include <QTableWidget>

using namespace Ferolin;
using namespace LibraryFixture;

namespace {

// The fixed today falls in the 2025/2026 school year (September 2025 to August 2026). The four
// loans from September 2025 to February 2026 count for that year, and the November 2024 loan falls
// in 2024/2025.
const QDate today(2026, 3, 10);

// Inserts one loan by joining the book on its exact title and the pupil on the stored surname,
// with the pupil's class. The due date is 14 days after the loan and the return 7 days after it.
// If nothing matches, the select gives no rows and nothing is inserted, with no error.
void lend(StartedProgram &program, const QString &title, const QString &pupil, const QDate &day)
{
    exec(program.db(),
         "insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin, data_zwr) "
         "select k.rid, u.rid, u.nazwisko, kl.klasa, ?, ?, ? from ksiazki k, uczniowie u join klasy kl on kl.id = u.idu "
         "where k.tytul = ? and u.nazwisko = ?",
         {day, day.addDays(14), day.addDays(7), title, pupil});
}

// Copies a bar set's values in order, so a whole series can be checked in a single QCOMPARE.
QList<qreal> values(const QBarSet *set)
{
    QList<qreal> result;
    for (int i = 0; i < set->count(); ++i)
        result << set->at(i);
    return result;
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void yearShownAndPrinted();
};

void TestStatistics::yearShownAndPrinted()
{
    // Declared before the program is built, so it is in force for the whole test.
    const FixedToday fixed(today);
    StartedProgram program;
    addClass(program, 1, "1a", {"Adamska Ala", "Borek Bartek"});
    addClass(program, 2, "2b", {"Cichy Czesław"});
    addBooks(program, {{"Lalka", "Prus Bolesław"}, {"Potop", "Sienkiewicz Henryk"}});
    lend(program, "Lalka", "Adamska Ala", QDate(2025, 9, 5));
    lend(program, "Lalka", "Borek Bartek", QDate(2025, 10, 1));
    lend(program, "Potop", "Adamska Ala", QDate(2025, 10, 20));
    lend(program, "Potop", "Cichy Czesław", QDate(2026, 2, 2));
    lend(program, "Lalka", "Cichy Czesław", QDate(2024, 11, 11)); // the year before
    exec(program.db(), "insert into szkola (nazwa) values ('Szkoła Podstawowa nr 3')");
    // Every row is written before the school starts, so the program finds it all when it opens the
    // data.
    program.startSchool();
    // The catalogue's current book, which the figures must leave where it is.
    DataSet *books = program.app->ndb->qksiazki;
    // Row 1 is the second book; the last checks expect the same row and the same rid after the
    // page has done its work.
    books->moveTo(1);
    const QVariant current = books->value("rid");

    showPage(program, libraryPage);
    auto *page = program.named<StatisticsPage>("libraryStatisticsPage");
    program.named<QTabWidget>("libraryPager")->setCurrentWidget(page);
    // Lets the page handle being shown before its widgets are read.
    QCoreApplication::processEvents();

    QStringList years;
    for (int index = 0; index < page->yearList()->count(); ++index)
        years << page->yearList()->itemText(index);
    // Only years that have loans are listed, newest first.
    QCOMPARE(years, (QStringList{"2025/2026", "2024/2025"}));
    // The 2025/2026 year has four loans (Sep 5, Oct 1, Oct 20, Feb 2) by three distinct pupils.
    QCOMPARE(program.named<QLabel>("statsSummary")->text(), "Rok szkolny 2025/2026: wypożyczeń 4, czytelników 3");
    // September to August.
    QCOMPARE(values(page->monthSeries()->barSets().at(0)),
             (QList<qreal>{1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    // One bar set holds the loans and the other the readers.
    QCOMPARE(page->classSeries()->barSets().size(), 2);
    // Class 1a has Adamska's two loans and Borek's one, so 3. Class 2b has only Cichy's February
    // loan, because his 2024 loan is in the other year.
    QCOMPARE(values(page->classSeries()->barSets().at(0)), (QList<qreal>{3, 1})); // loans of 1a, 2b
    // Readers are distinct pupils: two in 1a and one in 2b.
    QCOMPARE(values(page->classSeries()->barSets().at(1)), (QList<qreal>{2, 1})); // readers
    QCOMPARE(page->bookTable()->rowCount(), 2);
    QCOMPARE(page->bookTable()->item(0, 0)->text(), "Lalka");
    // Column 3 holds the year's loan count: Lalka was lent to Adamska in September and to Borek in
    // October.
    QCOMPARE(page->bookTable()->item(0, 3)->text(), "2");

    // The year before.
    page->yearList()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt emits only on user action, so the test
    // emits it to reach the page's handler.
    emit page->yearList()->activated(1);
    // The 2024/2025 year has only the 11 November loan, which lands in the third slot (Sep, Oct,
    // Nov).
    QCOMPARE(values(page->monthSeries()->barSets().at(0)),
             (QList<qreal>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    page->yearList()->setCurrentIndex(0);
    // Goes back to 2025/2026 so that the printed report covers that year.
    emit page->yearList()->activated(0);

    // The yearly report: its sections, one row each month, class and book.
    QStringList title;
    QList<QStringList> printed;
    // Registered before the click, because the report preview opens as a modal. The handler copies
    // the report's title values and rows, then rejects the preview so nothing is printed.
    program.answers.then([&](QWidget *modal) {
        auto *preview = qobject_cast<Reports::ReportPreview *>(modal);
        QVERIFY(preview);
        title = preview->report().data().titleValues;
        printed = preview->report().data().rows;
        preview->reject();
    });
    program.named<QPushButton>("printStatsButton")->click();
    // The school name comes from the row inserted into szkola.
    QCOMPARE(title, (QStringList{"2025/2026", "Szkoła Podstawowa nr 3", "Razem: wypożyczeń 4, czytelników 3"}));
    // 12 months, then 2 classes, then 2 books.
    QCOMPARE(printed.size(), 12 + 2 + 2);
    // mid(4) skips the four leading columns. What remains is the month label, the loans and the
    // readers: September has 1 loan by 1 pupil.
    QCOMPARE(printed.at(0).mid(4), (QStringList{"wrzesień 2025", "1", "1"}));
    QCOMPARE(printed.at(1).mid(4), (QStringList{"październik 2025", "2", "2"}));
    // Row 12 is the first class row. Column 0 names the section, followed by class 1a with 3 loans
    // and 2 readers.
    QCOMPARE(printed.at(12).mid(0, 1) + printed.at(12).mid(4), (QStringList{"Wypożyczenia według klas", "1a", "3", "2"}));
    QCOMPARE(printed.at(14).mid(0, 1) + printed.at(14).mid(4),
             (QStringList{"Najczęściej wypożyczane książki", "Lalka, Prus Bolesław", "1", "2"})); // one copy, two loans

    QCOMPARE(books->value("rid"), current);
    QCOMPARE(books->currentRow(), 1);
    // No modal appeared other than the preview handled above.
    QCOMPARE(program.answers.unexpected(), 0);
}

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
