// The library's figures of a school year, on a register with known counts:
// loans and readers a month and a class, the books lent most, and what falls
// outside the year (before September, after August, days not known).

#include "connection.h"
#include "connectionrows.h"
#include "firebirdenv.h"
#include "librarystats.h"
#include "testinstallation.h"
#include "upgrades.h"

#include <QTest>

using namespace Ferolin;

class TestLibraryStats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void figuresOfAYear();
    void titlesRankedNotCopies();
    void yearOfADay_data();
    void yearOfADay();
};

void TestLibraryStats::initTestCase()
{
    // The engine's environment is prepared once, before any connection in this file.
    Firebird::prepareEnvironment();
}

void TestLibraryStats::figuresOfAYear()
{
    TestInstallation installation;
    Connection db(QStringLiteral("stats"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    // Class '10a' has no pupils and no loans, so it is missing from the class figures.
    db.execute(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')"));
    db.execute(QStringLiteral("insert into klasy (id, klasa) values (2, '2b')"));
    db.execute(QStringLiteral("insert into klasy (id, klasa) values (3, '10a')"));
    // Ala and Bartek are both in class 1 ('1a'); Czesław below is in class 2 ('2b').
    for (const char *name : {"Adamska Ala", "Borek Bartek"})
        db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (1, ?)"), {QString::fromUtf8(name)});
    db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (2, 'Cichy Czesław')"));
    for (const char *title : {"Lalka", "Potop", "Dziady"})
        db.execute(QStringLiteral("insert into ksiazki (tytul, autor) values (?, ?)"),
                   {QString::fromUtf8(title), QStringLiteral("Autor ") + QString::fromUtf8(title)});
    // Inserts a loan whose book and pupil are found by name; the name is also stored as typed, a
    // null class symbol stores a null class, and the same day, possibly null, is both lent and
    // returned. For a name no pupil has, such as "Gość", the pupil id comes out null.
    const auto lend = [&](const char *title, const char *pupil, const char *classSymbol, const QVariant &day) {
        db.execute(QStringLiteral("insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, data_zwr) "
                                  "values ((select rid from ksiazki where tytul = ?), "
                                  "(select rid from uczniowie where nazwisko = ?), ?, ?, ?, ?)"),
                   {QString::fromUtf8(title), QString::fromUtf8(pupil), QString::fromUtf8(pupil),
                    classSymbol ? QVariant(QString::fromUtf8(classSymbol)) : QVariant(), day, day});
    };
    lend("Lalka", "Adamska Ala", "1a", QDate(2025, 9, 5));
    lend("Potop", "Adamska Ala", "1a", QDate(2025, 9, 20));
    lend("Lalka", "Adamska Ala", "1a", QDate(2025, 10, 2));
    lend("Lalka", "Borek Bartek", "1a", QDate(2025, 10, 15));
    lend("Potop", "Cichy Czesław", "2b", QDate(2026, 3, 1));
    // Lent before the register knew pupils: by name, class not known.
    lend("Dziady", "Gość", nullptr, QDate(2026, 6, 30));
    // Outside the year, or on a day not known: not counted.
    lend("Lalka", "Adamska Ala", "1a", QDate(2025, 8, 31));
    lend("Lalka", "Adamska Ala", "1a", QDate(2026, 9, 1));
    lend("Potop", "Borek Bartek", "1a", QVariant());
    // A book deleted since: counted under the title its loan kept.
    db.execute(QStringLiteral("insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, tytul, nrinw) "
                              "values (9999, (select rid from uczniowie where nazwisko = 'Cichy Czesław'), "
                              "'Cichy Czesław', '2b', '2026-01-10', 'Faraon', '77')"));
    const QStringList before = rows(db, QStringLiteral("select * from wypozyczenia order by id"));

    const LibraryStats::Figures figures = LibraryStats::read(db, LibraryStats::Year{2025}, 3);
    // Seven loans in 2025/2026: the five from September to March, Gość's in June and Faraon's in
    // January; the three from 2025-08-31, 2026-09-01 and the unknown day are left out.
    QCOMPARE(figures.loans, 7);
    // Ala, Bartek, Czesław and Gość.
    QCOMPARE(figures.readers, 4);
    QStringList months;
    for (const LibraryStats::Month &month : figures.months)
        months << QStringLiteral("%1:%2/%3").arg(month.first.toString("MM.yyyy")).arg(month.loans).arg(month.readers);
    // September has Ala's two loans, so 2/1; October has Ala's and Bartek's, so 2/2; January is
    // Faraon, March is Potop, June is Gość.
    QCOMPARE(months, (QStringList{"09.2025:2/1", "10.2025:2/2", "11.2025:0/0", "12.2025:0/0", "01.2026:1/1",
                                  "02.2026:0/0", "03.2026:1/1", "04.2026:0/0", "05.2026:0/0", "06.2026:1/1",
                                  "07.2026:0/0", "08.2026:0/0"}));
    QStringList classes;
    for (const LibraryStats::ClassFigures &figuresOfClass : figures.classes)
        classes << QStringLiteral("%1:%2/%3").arg(figuresOfClass.classSymbol).arg(figuresOfClass.loans).arg(figuresOfClass.readers);
    // '1a' has the four loans of Ala and Bartek; '2b' has Czesław's Potop and Faraon; Gość's null
    // class is named "nieznana".
    QCOMPARE(classes, (QStringList{"1a:4/2", "2b:2/1", "nieznana:1/1"}));
    QStringList books;
    for (const LibraryStats::BookFigures &book : figures.books)
        books << QStringLiteral("%1|%2|%3").arg(book.title, book.author).arg(book.loans);
    // Equal counts by title; at most three.
    QCOMPARE(books, (QStringList{"Lalka|Autor Lalka|3", "Potop|Autor Potop|2", "Dziady|Autor Dziady|1"}));
    QCOMPARE(LibraryStats::read(db, LibraryStats::Year{2025}, 10).books.at(3).title, "Faraon");

    // A year with no loans has its twelve empty months.
    const LibraryStats::Figures empty = LibraryStats::read(db, LibraryStats::Year{2023});
    QCOMPARE(empty.loans, 0);
    QCOMPARE(empty.months.size(), 12);
    QVERIFY(empty.classes.isEmpty() && empty.books.isEmpty());

    // From the year of today back to the first loan's.
    QStringList years;
    // The earliest dated loan, 2025-08-31, belongs to 2024/2025, so that is where the list ends.
    for (const LibraryStats::Year &year : LibraryStats::years(db, QDate(2026, 3, 10)))
        years << year.name();
    QCOMPARE(years, (QStringList{"2025/2026", "2024/2025"}));
    // Reading the figures writes nothing.
    QCOMPARE(rows(db, QStringLiteral("select * from wypozyczenia order by id")), before);
}

void TestLibraryStats::titlesRankedNotCopies()
{
    TestInstallation installation;
    Connection db(QStringLiteral("titles"));
    db.setDatabase(installation.filePath(Schema::mainDatabaseFile));
    db.connect();
    // A pupil with no class, whose name the loans store.
    db.execute(QStringLiteral("insert into uczniowie (idu, nazwisko) values (null, 'Adamska Ala')"));
    // Each loan gets the next day from 2025-09-01; the 23 loans end on 2025-09-23, all inside the
    // year.
    int day = 0;
    // Adds the copies one by one, each followed by its loans, which max(rid) ties to the copy just
    // inserted.
    const auto addCopies = [&](const QString &title, const QString &author, int copies, int loansEach) {
        for (int copy = 0; copy < copies; ++copy) {
            db.execute(QStringLiteral("insert into ksiazki (tytul, autor) values (?, ?)"), {title, author});
            for (int loan = 0; loan < loansEach; ++loan)
                db.execute(QStringLiteral("insert into wypozyczenia (idk, uczen, data_wyp) "
                                          "values ((select max(rid) from ksiazki), 'Adamska Ala', ?)"),
                           {QDate(2025, 9, 1).addDays(day++)});
        }
    };
    // One much-read copy against a class set read once or twice each.
    addCopies(QStringLiteral("Solaris"), QStringLiteral("Lem Stanisław"), 1, 3);
    addCopies(QStringLiteral("Pan Tadeusz"), QStringLiteral("Mickiewicz Adam"), 3, 2);
    // Pan Tadeusz adds up to 10 copies and 3×2 + 7×1 = 13 loans, outranking Solaris's one copy
    // read 3 times.
    addCopies(QStringLiteral("Pan Tadeusz"), QStringLiteral("Mickiewicz Adam"), 7, 1);
    // A copy typed with a blank after its title is the same title.
    addCopies(QStringLiteral("Lalka "), QStringLiteral("Prus Bolesław"), 1, 2);
    // With the blank ignored this makes Prus's Lalka 2 copies and 4 loans; Dziady's 2 loans fall
    // outside the top three.
    addCopies(QStringLiteral("Lalka"), QStringLiteral("Prus Bolesław"), 1, 2);
    // Another author's book of the same title is another title.
    addCopies(QStringLiteral("Lalka"), QStringLiteral("Inny Autor"), 1, 1);
    addCopies(QStringLiteral("Dziady"), QStringLiteral("Mickiewicz Adam"), 1, 2);

    QStringList books;
    for (const LibraryStats::BookFigures &book : LibraryStats::read(db, LibraryStats::Year{2025}, 3).books)
        books << QStringLiteral("%1|%2|%3|%4").arg(book.title, book.author).arg(book.copies).arg(book.loans);
    QCOMPARE(books, (QStringList{"Pan Tadeusz|Mickiewicz Adam|10|13", "Lalka|Prus Bolesław|2|4",
                                 "Solaris|Lem Stanisław|1|3"}));
}

void TestLibraryStats::yearOfADay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("year");
    // A school year runs from September 1 to August 31 and is named by both calendar years.
    QTest::newRow("first day") << QDate(2025, 9, 1) << "2025/2026";
    QTest::newRow("new year") << QDate(2026, 1, 1) << "2025/2026";
    QTest::newRow("last day") << QDate(2026, 8, 31) << "2025/2026";
    QTest::newRow("next first day") << QDate(2026, 9, 1) << "2026/2027";
}

void TestLibraryStats::yearOfADay()
{
    QFETCH(QDate, day);
    QFETCH(QString, year);
    QCOMPARE(LibraryStats::yearOf(day).name(), year);
    // The year's first and last days bound the day it was found for.
    QVERIFY(LibraryStats::yearOf(day).first() <= day && day <= LibraryStats::yearOf(day).last());
}

QTEST_GUILESS_MAIN(TestLibraryStats)
#include "tst_librarystats.moc"
