// The overdue list for the form tutors, on the layout stage: which loans it
// prints and in which order, the pages it takes with and without a page for
// each class, and texts too long for their column cut at a word with "…".

#include "overduelist.h"
#include "reportlayout.h"

#include <QTest>

#include <tuple>

using namespace Ferolin;
using namespace Ferolin::Reports;

namespace {

const QDate day(2026, 3, 10);

Loans::Loan loan(const QString &classSymbol, const QString &pupil, const QString &title, int daysLate,
                 bool returned = false)
{
    Loans::Loan made;
    made.classSymbol = classSymbol;
    made.pupil = pupil;
    made.title = title;
    made.inventoryNumber = QStringLiteral("I-") + title.left(3);
    made.due = day.addDays(-daysLate);
    if (returned)
        made.returned = day.addDays(-1);
    return made;
}

// As the register hands them out: by due date.
const QList<Loans::Loan> loans{
    loan("2b", "Żak Żaneta", "Pan Tadeusz", 30),
    loan("10a", "Ćwik Anna", "Kordian", 12),
    loan("2b", "Łoś Łucja", "Lalka", 9),
    loan("", "Gość spoza szkoły", "Faraon", 8),
    loan("1a", "Zając Zofia", "Dziady", 5, true), // returned: not out
    loan("2b", "Żak Żaneta", "Chłopi", 3),
    loan("1a", "Adamska Ala", "Potop", 0), // due today: not late
    loan("1a", "Borek Bartek", "Quo vadis", -4),
};

QStringList texts(const Page &page)
{
    QStringList result;
    for (const PlacedCell &cell : page.cells)
        result << cell.lines.join(' ');
    return result;
}

} // namespace

class TestOverdueList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsByClassAndPupil();
    void pages_data();
    void pages();
    void longTextsEndInEllipsis_data();
    void longTextsEndInEllipsis();
    void leaversUnderTheirOwnHeader();
};

void TestOverdueList::rowsByClassAndPupil()
{
    const ReportData data = overdueListData(loans, day);
    QCOMPARE(data.titleValues, (QStringList{"10.03.2026", ""}));
    QStringList printed;
    for (const QStringList &row : data.rows)
        printed << row.join('|');
    // Classes in their natural order (2b before 10a), Polish letters in
    // theirs (Ł after L, Ż last), a class not known at the end.
    QCOMPARE(printed, (QStringList{"2b|Łoś Łucja|Lalka|I-Lal|01.03.2026|9|10.03.2026|Klasa 2b",
                                   "2b|Żak Żaneta|Pan Tadeusz|I-Pan|08.02.2026|30|10.03.2026|Klasa 2b",
                                   "2b|Żak Żaneta|Chłopi|I-Chł|07.03.2026|3|10.03.2026|Klasa 2b",
                                   "10a|Ćwik Anna|Kordian|I-Kor|26.02.2026|12|10.03.2026|Klasa 10a",
                                   "nieznana|Gość spoza szkoły|Faraon|I-Far|02.03.2026|8|10.03.2026|Klasa nieznana"}));

    QCOMPARE(overdueListData(loans, day, "2b").titleValues, (QStringList{"10.03.2026", "klasa 2b"}));
    QVERIFY(overdueListData({}, day).rows.isEmpty());
}

void TestOverdueList::pages_data()
{
    QTest::addColumn<bool>("pagePerClass");
    QTest::addColumn<int>("pageCount");
    QTest::newRow("one list") << false << 1;
    QTest::newRow("a page per class") << true << 3;
}

void TestOverdueList::pages()
{
    QFETCH(bool, pagePerClass);
    QFETCH(int, pageCount);
    const LaidOutReport report(overdueListDefinition(pagePerClass), overdueListData(loans, day));
    QCOMPARE(report.pageCount(), pageCount);

    // Every class under its own header, each followed by the headings; each
    // page begins with its class when a class has a page of its own.
    QStringList headers;
    for (int index = 0; index < report.pageCount(); ++index) {
        const QStringList cells = texts(report.page(index));
        for (const QString &cell : cells)
            if (cell.startsWith("Klasa "))
                headers << cell;
        QCOMPARE(cells.count("stan na dzień 10.03.2026"), pagePerClass ? 1 : 3);
        QCOMPARE(cells.count("Uczeń"), pagePerClass ? 1 : 3);
        if (pagePerClass) {
            const std::span<const PlacedBand> bands = report.bands(index);
            QCOMPARE(bands[index == 0 ? 1 : 0].kind, BandKind::GroupHeader);
            // Under it, the headings at the next band's top: no row sits above the header.
            QCOMPARE(bands[index == 0 ? 2 : 1].kind, BandKind::Headings);
        }
    }
    QCOMPARE(headers, (QStringList{"Klasa 2b", "Klasa 10a", "Klasa nieznana"}));
    QVERIFY(texts(report.page(0)).contains("Książki przetrzymane na dzień 10.03.2026"));
}

void TestOverdueList::longTextsEndInEllipsis_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("printed"); // empty: as the title is, when it fits

    QTest::newRow("fits") << "Pan Tadeusz" << "";
    QTest::newRow("cut at a word") << "Pan Tadeusz czyli ostatni zajazd na Litwie historia szlachecka z roku 1811 "
                                      "i 1812 we dwunastu księgach wierszem"
                                   << "Pan Tadeusz czyli ostatni zajazd na Litwie…";
    QTest::newRow("no comma before the dots") << "Pan Tadeusz, czyli ostatni zajazd na Litwie, historia szlachecka"
                                              << "Pan Tadeusz, czyli ostatni zajazd na Litwie…";
    QTest::newRow("no full stop before the dots")
        << "Pan Tadeusz, czyli ostatni zajazd na Litwie. Historia szlachecka z roku 1811 i 1812"
        << "Pan Tadeusz, czyli ostatni zajazd na Litwie…";
    QTest::newRow("one word longer than the column")
        << "Konstantynopolitańczykowianeczkakonstantynopolitańczykowianeczkakonstantynopolitańczykowianeczka"
        << "";
}

void TestOverdueList::longTextsEndInEllipsis()
{
    QFETCH(QString, title);
    QFETCH(QString, printed);
    const LaidOutReport report(overdueListDefinition(false),
                               overdueListData({loan("1a", "Adamska Ala", title, 3)}, day));
    const QString shown = report.field(0, 2); // the title's field
    if (!printed.isEmpty())
        QCOMPARE(shown, printed);
    else if (title.contains(' '))
        QCOMPARE(shown, title);
    else
        QVERIFY2(shown.endsWith("…") && title.startsWith(shown.chopped(1)), qPrintable(shown));

    // Whatever is printed shows whole in its cell.
    bool found = false;
    for (const PlacedCell &cell : report.page(0).cells) {
        if (cell.lines.join(' ') == shown) {
            found = true;
            QVERIFY2(!cell.clipped, qPrintable(shown));
        }
    }
    QVERIFY(found);
}

void TestOverdueList::leaversUnderTheirOwnHeader()
{
    // Leavers of two years among the classes, as the register gives them.
    QList<Loans::Loan> mixed = loans;
    for (const auto &[pupil, year, late] : {std::tuple{"Wrona Wiktor", "2025/2026", 40}, std::tuple{"Adamczyk Adam", "2024/2025", 90}}) {
        Loans::Loan leaver = loan(Loans::leaverClassPrefix + QString::fromUtf8(year), QString::fromUtf8(pupil),
                                  QStringLiteral("Dziady"), late);
        leaver.leftInYear = QString::fromUtf8(year);
        mixed.append(leaver);
    }
    const ReportData data = overdueListData(mixed, day);
    QStringList groups;
    QStringList pupils;
    for (const QStringList &row : data.rows) {
        if (groups.isEmpty() || groups.last() != row.last())
            groups << row.last();
        pupils << row[1];
    }
    // One group for every year's leavers, after the classes of today.
    QCOMPARE(groups, (QStringList{"Klasa 2b", "Klasa 10a", "Absolwenci", "Klasa nieznana"}));
    QCOMPARE(pupils.mid(4, 2), (QStringList{"Adamczyk Adam (2024/2025)", "Wrona Wiktor (2025/2026)"}));

    const LaidOutReport report(overdueListDefinition(true), data);
    QCOMPARE(report.pageCount(), 4);
    QVERIFY(texts(report.page(2)).contains("Absolwenci"));
    QCOMPARE(overdueListData(mixed, day, "absolwent 2025/2026").titleValues,
             (QStringList{"10.03.2026", "absolwent 2025/2026"}));
}

QTEST_MAIN(TestOverdueList)
#include "tst_overduelist.moc"
