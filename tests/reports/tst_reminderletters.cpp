// The reminder letters: one a pupil on a page of its own, each with the
// school's particulars, the pupil and class, every overdue book with its due
// date and the place for the date and signature after the last of them;
// the texts read back from the PDF.

#include "reminderletters.h"
#include "reportlayout.h"
#include "reportpainter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Ferolin;
using namespace Ferolin::Reports;

namespace {

const QDate today(2026, 3, 10);
const SchoolParticulars school{QStringLiteral("Szkoła Podstawowa nr 3 w Łodzi"),
                               QStringLiteral("ul. Żeromskiego 15, 90-001 Łódź")};

Loans::Loan loan(qint64 pupilId, const QString &pupil, const QString &classSymbol, const QString &title,
                 const QString &number, int dueInDays)
{
    Loans::Loan made;
    made.pupilId = pupilId;
    made.pupil = pupil;
    made.classSymbol = classSymbol;
    made.classAtLending = classSymbol;
    made.title = title;
    made.author = QStringLiteral("Autor ") + title;
    made.inventoryNumber = number;
    made.lent = today.addDays(dueInDays - 14);
    made.due = today.addDays(dueInDays);
    return made;
}

// Ala has three books overdue and one due tomorrow; Czesław in 2b one; Bartek
// in 1a none overdue.
const QList<Loans::Loan> loans{
    loan(2, "Cichy Czesław", "2b", "Potop", "7", -2),
    loan(1, "Adamska Ala", "1a", "Quo vadis", "12", -1),
    loan(1, "Adamska Ala", "1a", "Lalka", "0042", -20),
    loan(1, "Adamska Ala", "1a", "Chłopi", "5", -6),
    loan(1, "Adamska Ala", "1a", "Dziady", "9", 1),
    loan(3, "Borek Bartek", "1a", "Wesele", "3", 2),
};

QList<BandKind> kindsOn(const LaidOutReport &report, int page)
{
    QList<BandKind> kinds;
    for (const PlacedBand &band : report.bands(page))
        kinds << band.kind;
    return kinds;
}

} // namespace

class TestReminderLetters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pupilsWithBooksOverdue();
    void onePagePerPupilSignedAfterTheLastBook_data();
    void onePagePerPupilSignedAfterTheLastBook();
    void letterReadBackFromThePdf();
};

void TestReminderLetters::pupilsWithBooksOverdue()
{
    QStringList listed;
    for (const OverduePupil &pupil : overduePupils(loans, today))
        listed << QStringLiteral("%1|%2|%3|%4").arg(pupil.key, pupil.pupil, pupil.classSymbol).arg(pupil.books);
    QCOMPARE(listed, (QStringList{"u1|Adamska Ala|1a|3", "u2|Cichy Czesław|2b|1"}));
}

void TestReminderLetters::onePagePerPupilSignedAfterTheLastBook_data()
{
    QTest::addColumn<int>("books"); // overdue with the first pupil
    QTest::addColumn<QList<int>>("pagesOfFirst"); // detail rows on each of his pages

    QTest::newRow("three books") << 3 << QList<int>{3};
    // A letter longer than a sheet goes on, its signature after its last book.
    QTest::newRow("fifty books") << 50 << QList<int>{23, 27};
}

void TestReminderLetters::onePagePerPupilSignedAfterTheLastBook()
{
    QFETCH(int, books);
    QFETCH(QList<int>, pagesOfFirst);
    QList<Loans::Loan> many;
    for (int book = 0; book < books; ++book)
        many << loan(1, "Adamska Ala", "1a", QStringLiteral("Tytuł %1").arg(book), QString::number(book), -1 - book);
    many << loan(2, "Cichy Czesław", "2b", "Potop", "7", -2);

    const LaidOutReport report(reminderLetterDefinition(), reminderLetterData(many, {"u1", "u2"}, school, today));
    QCOMPARE(report.pageCount(), pagesOfFirst.size() + 1);
    for (int page = 0; page < pagesOfFirst.size(); ++page) {
        const QList<BandKind> kinds = kindsOn(report, page);
        QCOMPARE(kinds.count(BandKind::Detail), pagesOfFirst.at(page));
        QCOMPARE(kinds.count(BandKind::GroupHeader), page == 0 ? 1 : 0);
        const bool last = page + 1 == pagesOfFirst.size();
        QCOMPARE(kinds.count(BandKind::GroupFooter), last ? 1 : 0);
        if (last)
            QCOMPARE(kinds.last(), BandKind::GroupFooter);
    }
    // The second pupil on a sheet of his own, signed too; the footer's
    // place on the sheet: under his one book, inside the margins.
    const std::span<const PlacedBand> second = report.bands(report.pageCount() - 1);
    QCOMPARE(kindsOn(report, report.pageCount() - 1),
             (QList<BandKind>{BandKind::GroupHeader, BandKind::Headings, BandKind::Detail, BandKind::GroupFooter}));
    const PlacedBand &footer = second.back();
    const PlacedBand &book = second[second.size() - 2];
    QCOMPARE(footer.top, book.top + reminderLetterDefinition().detail.height);
    QVERIFY(footer.top + reminderLetterDefinition().groupFooter->height <= 297 - reminderLetterDefinition().margin);
}

void TestReminderLetters::letterReadBackFromThePdf()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext (poppler-utils) is installed by scripts/deps.sh");

    // Both pupils chosen, then Ala alone.
    const LaidOutReport both(reminderLetterDefinition(), reminderLetterData(loans, {"u1", "u2"}, school, today));
    QCOMPARE(both.pageCount(), 2);
    const LaidOutReport alaAlone(reminderLetterDefinition(), reminderLetterData(loans, {"u1"}, school, today));
    QCOMPARE(alaAlone.pageCount(), 1);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("upomnienia.pdf"));
    QCOMPARE(writePdf(both, file), QString());
    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QVERIFY(reader.waitForFinished(30000));
    const QStringList pages =
        QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);

    // Ala's letter: every line a reader finds, the books by due date.
    QStringList ala;
    for (const QString &line : pages.at(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            ala << line.simplified();
    const QStringList expected{
        "Szkoła Podstawowa nr 3 w Łodzi",
        "ul. Żeromskiego 15, 90-001 Łódź",
        "UPOMNIENIE",
        "Uczeń: Adamska Ala",
        "Klasa: 1a",
        "Lp. Tytuł Autor Nr inw. Termin zwrotu", // "Dni po terminie" wraps around it
        "1 Lalka Autor Lalka 0042 18.02.2026 20",
        "2 Chłopi Autor Chłopi 5 04.03.2026 6",
        "3 Quo vadis Autor Quo vadis 12 09.03.2026 1",
        "Stan na dzień 10.03.2026",
        "podpis bibliotekarza",
    };
    for (const QString &line : expected)
        QVERIFY2(ala.contains(line), qPrintable(line + "\n--- in ---\n" + ala.join('\n')));
    const QString letter = ala.join(' ');
    QVERIFY(letter.contains("Prosimy o ich niezwłoczny zwrot do biblioteki."));
    QVERIFY(letter.contains("Data: ..."));
    for (const char *absent : {"Dziady", "Wesele", "Potop", "Cichy"})
        QVERIFY2(!letter.contains(QString::fromUtf8(absent)), absent);
    // The order on the sheet: the school, the pupil, the books, the signature.
    QVERIFY(ala.indexOf("UPOMNIENIE") < ala.indexOf("Uczeń: Adamska Ala"));
    QVERIFY(ala.indexOf("3 Quo vadis Autor Quo vadis 12 09.03.2026 1") < ala.indexOf("podpis bibliotekarza"));

    QVERIFY(pages.at(1).contains("Uczeń: Cichy Czesław"));
    QVERIFY(pages.at(1).contains("Klasa: 2b"));
    QVERIFY(pages.at(1).contains("Potop"));
    QVERIFY(!pages.at(1).contains("Lalka"));
}

QTEST_MAIN(TestReminderLetters)
#include "tst_reminderletters.moc"
