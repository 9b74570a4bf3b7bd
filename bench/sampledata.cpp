/*
 * Generates a fixed, repeatable set of Polish library rows and writes them into ksiazki, klasy and
 * uczniowie through one connection. A single Sampler, seeded once, draws every value from the word
 * tables below, so the rows depend both on the sizes asked for and on the exact order of the
 * draws. fillBooks runs first and fillClassesAndPupils second on the same Sampler. inTransaction
 * wraps each of them: it times the fill, commits it, and on any failure rolls back and rethrows.
 * Failures of prepare, exec, begin and commit become DbError, carrying the engine's own message
 * where the engine gave one.
 */
#include "sampledata.h"

#include "connection.h"
#include "dberror.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <iterator>
#include <random>

namespace Ferolin::Bench {

namespace {

// One surname in both forms; where a surname does not change, both pointers hold the same
// spelling.
struct Surname
{
    const char16_t *male;
    const char16_t *female;
};

// Read only through Sampler::pick, so changing its length changes the range of the draw, and with
// it which rows every later draw produces.
constexpr Surname surnames[] = {
    {u"Kowalski", u"Kowalska"},     {u"Nowak", u"Nowak"},           {u"Wiśniewski", u"Wiśniewska"},
    {u"Wójcik", u"Wójcik"},         {u"Kowalczyk", u"Kowalczyk"},   {u"Kamiński", u"Kamińska"},
    {u"Lewandowski", u"Lewandowska"}, {u"Zieliński", u"Zielińska"}, {u"Szymański", u"Szymańska"},
    {u"Woźniak", u"Woźniak"},       {u"Dąbrowski", u"Dąbrowska"},   {u"Kozłowski", u"Kozłowska"},
    {u"Jankowski", u"Jankowska"},   {u"Mazur", u"Mazur"},           {u"Wojciechowski", u"Wojciechowska"},
    {u"Kwiatkowski", u"Kwiatkowska"}, {u"Krawczyk", u"Krawczyk"},   {u"Kaczmarek", u"Kaczmarek"},
    {u"Piotrowski", u"Piotrowska"}, {u"Grabowski", u"Grabowska"},   {u"Zając", u"Zając"},
    {u"Pawłowski", u"Pawłowska"},   {u"Michalski", u"Michalska"},   {u"Król", u"Król"},
    {u"Wieczorek", u"Wieczorek"},   {u"Jabłoński", u"Jabłońska"},   {u"Wróbel", u"Wróbel"},
    {u"Nowakowski", u"Nowakowska"}, {u"Majewski", u"Majewska"},     {u"Olszewski", u"Olszewska"},
    {u"Stępień", u"Stępień"},       {u"Malinowski", u"Malinowska"}, {u"Jaworski", u"Jaworska"},
    {u"Adamczyk", u"Adamczyk"},     {u"Dudek", u"Dudek"},           {u"Nowicki", u"Nowicka"},
    {u"Pawlak", u"Pawlak"},         {u"Górski", u"Górska"},         {u"Witkowski", u"Witkowska"},
    {u"Walczak", u"Walczak"},       {u"Sikora", u"Sikora"},         {u"Baran", u"Baran"},
    {u"Rutkowski", u"Rutkowska"},   {u"Michalak", u"Michalak"},     {u"Szewczyk", u"Szewczyk"},
    {u"Ostrowski", u"Ostrowska"},   {u"Tomaszewski", u"Tomaszewska"}, {u"Pietrzak", u"Pietrzak"},
    {u"Zalewski", u"Zalewska"},     {u"Wróblewski", u"Wróblewska"}, {u"Żak", u"Żak"},
    {u"Śliwiński", u"Śliwińska"},   {u"Łuczak", u"Łuczak"},         {u"Żurawski", u"Żurawska"},
    {u"Ćwikliński", u"Ćwiklińska"}, {u"Gałązka", u"Gałązka"},       {u"Błaszczyk", u"Błaszczyk"},
    {u"Chmielewski", u"Chmielewska"}, {u"Sienkiewicz", u"Sienkiewicz"}, {u"Żeromski", u"Żeromska"},
};

constexpr const char16_t *maleNames[] = {
    u"Jan", u"Piotr", u"Krzysztof", u"Andrzej", u"Tomasz", u"Paweł", u"Michał", u"Marcin", u"Łukasz",
    u"Grzegorz", u"Mateusz", u"Jakub", u"Wojciech", u"Bartłomiej", u"Kacper", u"Szymon", u"Filip",
    u"Antoni", u"Stanisław", u"Józef", u"Zdzisław", u"Mikołaj", u"Przemysław", u"Radosław", u"Jarosław",
};

constexpr const char16_t *femaleNames[] = {
    u"Anna", u"Maria", u"Katarzyna", u"Małgorzata", u"Agnieszka", u"Barbara", u"Ewa", u"Krystyna",
    u"Elżbieta", u"Zofia", u"Joanna", u"Magdalena", u"Monika", u"Dorota", u"Beata", u"Alicja",
    u"Łucja", u"Żaneta", u"Jadwiga", u"Halina", u"Wiesława", u"Bożena", u"Gabriela", u"Zuzanna",
    u"Julia", u"Hanna", u"Lena", u"Maja",
};

// Heads of titles that take the genitive of any tail.
constexpr const char16_t *titleHeads[] = {
    u"Tajemnica", u"Przygody", u"Historia", u"Zagadka", u"Księga", u"Kroniki", u"Sekrety", u"Legenda",
    u"Skarb", u"Duch", u"Cień", u"Dzieci", u"Pamiętnik", u"Mieszkańcy", u"Ostatnie lato", u"Zima",
    u"Strażnicy", u"Wiosna", u"Koniec", u"Powrót", u"Dziedzictwo", u"Klątwa", u"Pieśń", u"Ogrody",
    u"Mapa", u"Zapiski", u"Rok", u"Noc", u"Obrońcy", u"Światło",
};

// Two of these hold the search text, so that it finds about 2 in 70 books.
constexpr const char16_t *titleTails[] = {
    u"starego młyna", u"zaginionego miasta", u"Czarnego Lasu", u"małej księżniczki", u"złotego klucza",
    u"błękitnej laguny", u"szklanej góry", u"królowej śniegu", u"wędrownego kupca", u"żółtej łodzi",
    u"leśnej polany", u"dzikich łabędzi", u"grodu Kraka", u"mazurskich jezior", u"ciemnej piwnicy",
    u"srebrnego jeziora", u"ostatniego smoka", u"Białej Wieży", u"rycerza bez konia", u"zamku na skale",
    u"wielkiej burzy", u"cichej ulicy", u"starej kamienicy", u"zielonej doliny", u"małego miasteczka",
    u"białego konia", u"Żelaznej Bramy", u"szkolnej biblioteki", u"pustego dworca", u"latarni morskiej",
    u"dziewczynki z zapałkami", u"gwiezdnego pyłu", u"złotej rybki", u"starej apteki",
    u"bursztynowej komnaty", u"śpiącego rycerza", u"łąki pełnej maków", u"wiecznego lodu",
    u"jesiennych liści", u"dalekiej północy", u"ludzi znikąd", u"pierwszej miłości", u"wielkiej wojny",
    u"tamtego lata", u"dębowego lasu", u"księżycowej nocy", u"morskiej otchłani", u"bezludnej wyspy",
    u"ptasiego radia", u"świętego Mikołaja", u"Warszawy", u"Krakowa", u"Gdańska", u"Wrocławia",
    u"Łodzi", u"Poznania", u"Zakopanego", u"Torunia", u"Częstochowy", u"Białegostoku", u"Ełku",
    u"Kołobrzegu", u"Sandomierza", u"Żywca", u"Łowicza", u"Śnieżki", u"Bieszczadów", u"Pienin",
    u"Tatr", u"rodu Mieszka", u"północnej wieży",
};

constexpr const char16_t *schoolSubjects[] = {
    u"Matematyka", u"Język polski", u"Przyroda", u"Historia i teraźniejszość", u"Geografia",
    u"Biologia", u"Chemia", u"Fizyka", u"Język angielski", u"Język niemiecki", u"Muzyka", u"Plastyka",
    u"Technika", u"Informatyka", u"Wiedza o społeczeństwie", u"Edukacja dla bezpieczeństwa",
};

// The index into this table is drawn per book and feeds both the publisher column and the ISBN's
// publisher code, so the two agree. Its 25 entries give codes 7000 to 7888 (7000 + 24 * 37); the
// code stays at four digits only while there are at most 81 entries.
constexpr const char16_t *publishers[] = {
    u"Wydawnictwo Literackie", u"Znak", u"Nasza Księgarnia", u"Świat Książki",
    u"Wydawnictwa Szkolne i Pedagogiczne", u"Czytelnik", u"Państwowy Instytut Wydawniczy",
    u"Zakład Narodowy im. Ossolińskich", u"Muza", u"Prószyński i S-ka", u"Rebis",
    u"Wydawnictwo Dolnośląskie", u"Nowa Era", u"Operon", u"Wydawnictwo Naukowe PWN", u"Bellona",
    u"Iskry", u"Zysk i S-ka", u"Media Rodzina", u"Egmont Polska", u"Literatura", u"Wydawnictwo Poznańskie",
    u"Książka i Wiedza", u"Śląsk", u"Wydawnictwo Łódzkie",
};

constexpr const char16_t *levels[] = {
    u"przedszkole", u"klasy 1–3", u"klasy 4–6", u"klasy 7–8", u"szkoła średnia", u"dla nauczycieli",
    u"wszystkie poziomy",
};

// Some notes hold a newline, so the notatki column also gets multi-line text.
constexpr const char16_t *pupilNotes[] = {
    u"Opinia poradni psychologiczno-pedagogicznej z dnia 12 września.\nDostosować wymagania z języka polskiego.",
    u"Zwolniony z wychowania fizycznego do końca półrocza.",
    u"Reprezentuje szkołę w konkursie matematycznym.",
    u"Alergia na orzechy – poinformować wychowawcę świetlicy.",
    u"Dojeżdża autobusem szkolnym; odbierany przez babcię.",
    u"Bardzo dobre wyniki w nauce, stypendium za średnią ocen.",
    u"Wymaga pomocy w nauce czytania.\nZajęcia wyrównawcze we wtorki.",
    u"Przeniesiony z innej szkoły w październiku.",
};

// Always the same sequence, so that every run measures the same rows.
class Sampler
{
public:
    // Both bounds are inclusive and low must not exceed high; a fresh distribution per call keeps
    // no state beyond the engine's.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
    // Out of the 100 possible draws, percent of them count as true: 0 never does, 100 always does,
    // and 8 does when between returns 1 to 8.
    bool chance(int percent) { return between(1, 100) <= percent; }

    // N comes from the array's type, so the index stays in range for any table passed, and the
    // reference points into that static table.
    template<typename T, std::size_t N>
    const T &pick(const T (&list)[N])
    {
        return list[between(0, int(N) - 1)];
    }

    // The literals are null-terminated UTF-16, which fromUtf16 reads up to the terminator.
    template<std::size_t N>
    QString pickText(const char16_t *const (&list)[N])
    {
        return QString::fromUtf16(pick(list));
    }

    // "Nazwisko Imię", the form every list of people uses.
    QString personName()
    {
        // The surname is drawn before the coin toss, so each name costs three draws: surname, sex,
        // given name.
        const Surname &surname = pick(surnames);
        if (chance(50))
            return QString::fromUtf16(surname.male) + QLatin1Char(' ') + pickText(maleNames);
        return QString::fromUtf16(surname.female) + QLatin1Char(' ') + pickText(femaleNames);
    }

    // Fifteen in 100 titles are textbooks with a grade from 1 to 8; the rest join a head to a
    // tail, such as "Legenda" + "starego młyna".
    QString title()
    {
        if (chance(15))
            return QStringLiteral("%1. Podręcznik dla klasy %2").arg(pickText(schoolSubjects)).arg(between(1, 8));
        QString title = pickText(titleHeads) + QLatin1Char(' ') + pickText(titleTails);
        // One draw picks the suffix. 1–12 adds a volume 1 to 4, 13–20 adds a part 2 or 3, and
        // 21–100 adds nothing, so 12%, 8% and 80% of the non-textbook titles.
        const int variant = between(1, 100);
        if (variant <= 12)
            title += QStringLiteral(", tom %1").arg(between(1, 4));
        else if (variant <= 20)
            title += QStringLiteral(" – część %1").arg(between(2, 3));
        return title;
    }

    // A valid ISBN-13 of a Polish publisher.
    QString isbn(int publisher)
    {
        // Twelve digits: the fixed five, a four-digit publisher code (publisher 3 gives 7111), and
        // three random digits zero-padded, so a draw of 7 becomes 007.
        const QString digits = QStringLiteral("97883%1%2").arg(7000 + publisher * 37).arg(between(0, 999), 3, 10,
                                                                                           QLatin1Char('0'));
        int sum = 0;
        for (int i = 0; i < digits.size(); ++i)
            sum += digits.at(i).digitValue() * (i % 2 ? 3 : 1);
        // Weights alternate 1 and 3 from the first digit. For 978837000005 the weighted sum is
        // 101, so the check digit is (10 - 1) % 10 = 9. The outer % 10 turns a sum ending in 0
        // into a check of 0 rather than 10.
        const int check = (10 - sum % 10) % 10;
        // Groups of 3, 2, 4 and 3 digits and then the check, such as 978-83-7000-005-9.
        return QStringLiteral("%1-%2-%3-%4-%5")
            .arg(digits.left(3), digits.mid(3, 2), digits.mid(5, 4), digits.mid(9, 3))
            .arg(check);
    }

private:
    // One engine serves every method. Any draw added, removed or reordered shifts every value
    // drawn after it, and then the same size no longer yields the same rows.
    std::mt19937 m_engine{20240901};
};

// Prefers the engine's own text and falls back to Qt's combined text only when the engine gave
// none; both are trimmed.
QString engineMessage(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// Returns the query already prepared on db, or throws, so callers only bind and execute.
QSqlQuery prepared(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DbError(engineMessage(query.lastError()));
    return query;
}

// Runs with whatever values were bound last, so a reused query must have every placeholder rebound
// before each call.
void execute(QSqlQuery &query)
{
    if (!query.exec())
        throw DbError(engineMessage(query.lastError()));
}

// Runs fill inside one transaction and commits it.
qint64 inTransaction(QSqlDatabase db, const std::function<void()> &fill)
{
    // The clock starts before the transaction begins, so the time covers the begin, every insert
    // and the commit.
    QElapsedTimer timer;
    timer.start();
    if (!db.transaction())
        throw DbError(engineMessage(db.lastError()));
    try {
        fill();
        if (!db.commit())
            throw DbError(engineMessage(db.lastError()));
    } catch (...) {
        // A failure inside fill or at commit rolls back before rethrowing the same exception; the
        // result of rollback itself is not checked.
        db.rollback();
        throw;
    }
    return timer.elapsed();
}

// Maps 1-based ids to grade 1–8, then letter a–j, then a school year that is one earlier every 80
// ids. Id 1 gives grade 1, letter a. Id 90 (index 89) gives grade 2, letter b, and a year one
// earlier than id 1's.
QString className(int id)
{
    const int index = id - 1;
    const int year = 2024 - index / 80;
    return QStringLiteral("%1%2 %3/%4")
        .arg(index % 8 + 1)
        .arg(QLatin1Char(char('a' + index / 8 % 10)))
        .arg(year)
        .arg(year + 1);
}

// Adds the UTF-8 size of every text it binds to textBytes, the caller's running total; wypoz is
// bound as an integer and is not counted.
qint64 fillBooks(QSqlDatabase db, Sampler &sampler, int count, qint64 &textBytes)
{
    return inTransaction(db, [&] {
        QSqlQuery insert = prepared(db, QStringLiteral(
            "insert into ksiazki (nrinw, isbn, tytul, autor, wydawnictwo, rok, strony, wartosc, poziom, wypoz, "
            "wypozyczyl) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // The grosze part of the price; with the złoty part drawn from 9 to 129, a price reads
        // like 57,99 zł.
        static const char16_t *const pennies[] = {u"00", u"50", u"90", u"99"};
        // Ids run from 1 to count; a count of zero or less inserts nothing but still commits an
        // empty transaction.
        for (int i = 1; i <= count; ++i) {
            // Drawn first and used twice, for the ISBN's code and for the publisher's name.
            const int publisher = sampler.between(0, int(std::size(publishers)) - 1);
            const bool lent = sampler.chance(8);
            // The order matches the first nine placeholders, nrinw to poziom. Braced initialisers
            // are evaluated left to right, which keeps the draws in a fixed order. Year and page
            // count go in as text, and inventory numbers are zero-padded to six digits, so book 42
            // is B-000042.
            const QString texts[] = {
                QStringLiteral("B-%1").arg(i, 6, 10, QLatin1Char('0')),
                sampler.isbn(publisher),
                sampler.title(),
                sampler.personName(),
                QString::fromUtf16(publishers[publisher]),
                QString::number(sampler.between(1955, 2024)),
                QString::number(sampler.between(32, 960)),
                QStringLiteral("%1,%2 zł").arg(sampler.between(9, 129)).arg(sampler.pickText(pennies)),
                sampler.pickText(levels),
            };
            int column = 0;
            for (const QString &text : texts) {
                insert.bindValue(column++, text);
                textBytes += text.toUtf8().size();
            }
            // wypoz takes placeholder 9 as 1 or 0, and wypozyczyl takes placeholder 10, which
            // holds a name only for lent books, about 8 in 100.
            insert.bindValue(column++, lent ? 1 : 0);
            // Unlent books draw no borrower, so they consume fewer draws than lent ones. Their
            // empty string adds nothing to textBytes, and the null QVariant below binds SQL null.
            const QString borrower = lent ? sampler.personName() : QString();
            textBytes += borrower.toUtf8().size();
            insert.bindValue(column, lent ? QVariant(borrower) : QVariant());
            execute(insert);
        }
    });
}

// Classes go in first with ids 1 to classes, so every pupil's randomly drawn idu names a class
// already inserted. classes must be at least 1 when pupils is positive, since between(1, 0) has no
// valid range.
qint64 fillClassesAndPupils(QSqlDatabase db, Sampler &sampler, int classes, int pupils)
{
    return inTransaction(db, [&] {
        QSqlQuery insertClass = prepared(db, QStringLiteral("insert into klasy (id, klasa) values (?, ?)"));
        for (int id = 1; id <= classes; ++id) {
            insertClass.bindValue(0, id);
            insertClass.bindValue(1, className(id));
            execute(insertClass);
        }
        QSqlQuery insertPupil = prepared(db, QStringLiteral(
            "insert into uczniowie (idu, nazwisko, notatki) values (?, ?, ?)"));
        for (int i = 0; i < pupils; ++i) {
            insertPupil.bindValue(0, sampler.between(1, classes));
            insertPupil.bindValue(1, sampler.personName());
            // About 30 in 100 pupils get a note and the rest get null; the note is drawn only when
            // chance succeeds.
            insertPupil.bindValue(2, sampler.chance(30) ? QVariant(sampler.pickText(pupilNotes)) : QVariant());
            execute(insertPupil);
        }
    });
}

} // namespace

// The books' draws come first, so changing size.books also changes every class and pupil generated
// after them.
SampleReport fillSampleData(const QString &mainDatabase, const SampleSize &size)
{
    Connection connection(QStringLiteral("bench-fill"));
    connection.setDatabase(mainDatabase);
    connection.connect();
    SampleReport report;
    Sampler sampler;
    {
        // Both fills share this handle and the one Sampler; the block ends the handle's life
        // before connection's.
        QSqlDatabase db = connection.sqlDatabase();
        report.booksMs = fillBooks(db, sampler, size.books, report.bookTextBytes);
        report.pupilsMs = fillClassesAndPupils(db, sampler, size.classes, size.pupils);
    }
    return report;
}

} // namespace Ferolin::Bench
