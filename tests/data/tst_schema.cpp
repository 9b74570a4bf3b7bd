// The databases of a new installation: what the program expects to find in
// them, and how the Firebird driver carries Polish text and dates through them.

#include "sqlhelpers.h"
#include "testinstallation.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

// One expected table: the file it lives in, its name and the columns that must be there. The check
// only asks that each listed column exists, so a table may hold more columns than it lists.
struct ExpectedTable
{
    // Matched against the loop's file name by exact text, so it must be spelled like the names in
    // tablesColumnsAndGenerators.
    const char *file;
    // Upper case because it is bound and compared as it stands with the relation name the engine
    // stores for an unquoted identifier.
    const char *table;
    // Upper case as well, since they are compared with the field names that column() reads and
    // trims.
    QStringList columns;
};

// What the program reads and writes, table by table.
const QList<ExpectedTable> expectedTables = {
    {"dyrdb.gdb", "SZKOLA",
     {"NAZWA", "TYP", "ADRES", "LICZBASAL", "LICZBAPRACOWNI", "LICZBAUCZN", "LICZBAPRAC", "LICZBANAU", "LICZBAZESP",
      "TELEFON", "FAX", "EMAIL"}},
    {"dyrdb.gdb", "NEW_TABLE", {"IMIE", "NAZWISKO", "ADRES", "TELEFON", "EMAIL"}},
    {"dyrdb.gdb", "VER", {"TYP2"}},
    {"dyrdb.gdb", "ORG", {"ID", "DATA", "TYTUL", "OPIS"}},
    {"dyrdb.gdb", "PRACOWNICY",
     {"NAZWISKO", "IMIE", "STANOWISKO", "ADRES", "TELEFON", "EMAIL", "ZATRUDNIONYOD", "ZATRUDNIONYDO", "TYP",
      "WYCHOWAWCA", "ZAKRES", "ZADANIA", "URLOPY", "NAGRODY", "WNIOSKI", "NOTATKI"}},
    {"dyrdb.gdb", "KLASY", {"ID", "KLASA"}},
    {"dyrdb.gdb", "UCZNIOWIE", {"IDU", "NAZWISKO", "NOTATKI"}},
    {"dyrdb.gdb", "PLANL", {"IDP", "PON", "WT", "SR", "CZW", "PN", "SOB", "NDZ"}},
    {"dyrdb.gdb", "SLPRZEDMIOTY", {"NAZWA"}},
    {"dyrdb.gdb", "WYDAWNICTWA", {"WYDAWNICTWO"}},
    {"dyrdb.gdb", "AUTORZY", {"AUTOR"}},
    {"dyrdb.gdb", "KSIAZKI",
     {"NRINW", "ISBN", "TYTUL", "AUTOR", "WYDAWNICTWO", "ROK", "STRONY", "WARTOSC", "POZIOM", "WYPOZ",
      "WYPOZYCZYL"}},
    {"dyrdb.gdb", "BHP", {"STATUT", "SUGESTIE", "NOTATKI", "BHP", "REGRADY"}},
    {"dyrdb.gdb", "POSIEDZENIA", {"DATA", "ZAGADNIENIA", "UCHWALY", "WNIOSKI"}},
    {"dyrdb.gdb", "REMONTY", {"OBIEKT", "PLANOWANYTERMIN", "PLANOWANYKOSZT", "TERMINUKONCZENIA", "KOSZTOOSTATECZNY"}},
    {"bazadyrplan.fdb", "PLANG", {"ID", "PON", "WT", "SR", "CZW", "PN", "SOB", "NDZ"}},
    {"bazadyrplan.fdb", "GODZINY", {"ID", "PON", "WT", "SR", "CZW", "PN", "SOB", "NDZ"}},
};

// Generators each file must hold, keyed by file name. A file not in the map gives an empty list
// from value(), so no generator is checked for it.
const QMap<QString, QStringList> expectedGenerators = {
    {"dyrdb.gdb", {"GEN_ORG_ID", "GEN_KLASY_ID", "GEN_PLANL_ID"}},
    {"bazadyrplan.fdb", {"GEN_PLANG_ID"}},
};

// Runs one statement, with at most one bound value, and returns the first column of every row as
// trimmed text, so counts come back as strings such as "0". A statement that cannot be prepared or
// run stops the whole run through qFatal, not just the current test.
QStringList column(QSqlDatabase db, const QString &sql, const QVariant &bound = {})
{
    QSqlQuery query(db);
    // The rows are read once, front to back, so the query need not keep them for scrolling back.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        qFatal("%s", qPrintable(query.lastError().text()));
    // An invalid QVariant, the default, binds nothing, so the statement must then have no
    // placeholder.
    if (bound.isValid())
        query.addBindValue(bound);
    if (!query.exec())
        qFatal("%s", qPrintable(query.lastError().text()));
    QStringList values;
    // Trimming strips the blanks that pad fixed-width names in the system tables; without it
    // "NAZWA" would not match.
    while (query.next())
        values << query.value(0).toString().trimmed();
    return values;
}

} // namespace

// Each slot builds its own TestInstallation and connects to the file it needs from it.
class TestSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tablesColumnsAndGenerators();
    void everyTableHasAPrimaryKey();
    void firstRows();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void textSortsInPolishOrder();
    void equalRowsStayApart();
};

// For each of the two files, looks up the fields of every table listed for that file and checks
// each expected column, then lists the user generators and checks the expected ones.
void TestSchema::tablesColumnsAndGenerators()
{
    TestInstallation installation;
    for (const QString &file : {QStringLiteral("dyrdb.gdb"), QStringLiteral("bazadyrplan.fdb")}) {
        QSqlDatabase db = installation.connect(file);
        for (const ExpectedTable &expected : expectedTables) {
            // Tables of the other file are skipped here, so each table is looked up only in its
            // own file.
            if (file != QLatin1String(expected.file))
                continue;
            const QStringList actual = column(db,
                                              QStringLiteral("select rdb$field_name from rdb$relation_fields "
                                                             "where rdb$relation_name = ?"),
                                              QString::fromLatin1(expected.table));
            // A missing column is reported as, for example, "KSIAZKI.ISBN in dyrdb.gdb".
            for (const QString &name : expected.columns)
                QVERIFY2(actual.contains(name), qPrintable(QStringLiteral("%1.%2 in %3").arg(expected.table, name, file)));
        }
        // A null system flag counts as user-made as well as 0, so such generators are not missed.
        const QStringList generators = column(db, QStringLiteral("select rdb$generator_name from rdb$generators "
                                                                 "where rdb$system_flag = 0 or rdb$system_flag is null"));
        for (const QString &name : expectedGenerators.value(file))
            QVERIFY2(generators.contains(name), qPrintable(name + QStringLiteral(" in ") + file));
    }
}

// Collects every user table, views left out through a null view BLR, that has no PRIMARY KEY
// constraint; the list must come back empty and is printed on failure.
void TestSchema::everyTableHasAPrimaryKey()
{
    TestInstallation installation;
    for (const QString &file : {QStringLiteral("dyrdb.gdb"), QStringLiteral("bazadyrplan.fdb")}) {
        QSqlDatabase db = installation.connect(file);
        const QStringList withoutKey = column(
            db, QStringLiteral("select r.rdb$relation_name from rdb$relations r "
                               "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null and not exists ("
                               "select 1 from rdb$relation_constraints c where c.rdb$relation_name = r.rdb$relation_name "
                               "and c.rdb$constraint_type = 'PRIMARY KEY')"));
        QVERIFY2(withoutKey.isEmpty(), qPrintable(withoutKey.join(QLatin1Char(' '))));
    }
    // The program fills these keys from its generators: they must not be
    // identity columns, or two values would compete.
    QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
    // Any row returned means ORG.ID or KLASY.ID carries an identity type, so the expected result
    // is no rows at all.
    QCOMPARE(column(db, QStringLiteral("select rdb$identity_type from rdb$relation_fields "
                                       "where rdb$relation_name in ('ORG', 'KLASY') and rdb$field_name = 'ID' "
                                       "and rdb$identity_type is not null")),
             QStringList());
}

// A new installation holds one VER row with TYP2 at 0, exactly one BHP row, and no rows in the
// other tables named here.
void TestSchema::firstRows()
{
    TestInstallation installation;
    QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
    QCOMPARE(column(db, QStringLiteral("select typ2 from ver")), QStringList{QStringLiteral("0")});
    // Counts the BHP rows whose five columns are all null; with the total below also being 1, the
    // only row is that empty one.
    QCOMPARE(column(db, QStringLiteral("select count(*) from bhp where statut is null and sugestie is null "
                                       "and notatki is null and bhp is null and regrady is null")),
             QStringList{QStringLiteral("1")});
    QCOMPARE(column(db, QStringLiteral("select count(*) from bhp")), QStringList{QStringLiteral("1")});
    // Only the tables named here are checked for being empty; counts arrive as the text "0"
    // through column().
    for (const char *table : {"SZKOLA", "NEW_TABLE", "ORG", "KLASY", "KSIAZKI"})
        QCOMPARE(column(db, QStringLiteral("select count(*) from ") + QLatin1String(table)), QStringList{QStringLiteral("0")});
}

// Each row names a file, a table, a column and a value to store and read back. Table and column
// are written in lower case and go into the statement unquoted, so the engine takes them in its
// upper-case form.
void TestSchema::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columnName");
    QTest::addColumn<QVariant>("value");

    // Covers both cases of every Polish letter with a mark, typographic quotes, a dash and an
    // apostrophe, which only goes through because the value is bound, not pasted into the
    // statement.
    const QString polish = QStringLiteral("Zażółć gęślą jaźń — ZAŻÓŁĆ GĘŚLĄ JAŹŃ „cudzysłów” 'apostrof'");
    QString longLine;
    // "Źdźbło " has 7 characters: 71 repeats give 497, so the loop stops after the 72nd at 504,
    // and the cut leaves exactly 500, ending in the middle of a word.
    while (longLine.size() < 500)
        longLine += QStringLiteral("Źdźbło ");
    longLine.truncate(500);
    QString memo;
    // 2000 numbered lines, far longer than a varchar, so the value must pass through a text blob.
    for (int i = 0; i < 2000; ++i)
        memo += QStringLiteral("Wiersz %1: żółw ćma łódź\n").arg(i);

    QTest::newRow("varchar") << "dyrdb.gdb" << "ksiazki" << "tytul" << QVariant(polish);
    QTest::newRow("varchar of 500 Polish letters") << "dyrdb.gdb" << "ksiazki" << "autor" << QVariant(longLine);
    QTest::newRow("blob text") << "dyrdb.gdb" << "uczniowie" << "notatki" << QVariant(memo);
    // The value must come back exactly as typed, comma and word included, so nothing on the way
    // may treat it as a number.
    QTest::newRow("as typed") << "dyrdb.gdb" << "szkola" << "liczbasal" << QVariant(QStringLiteral("12,5 sali"));
    QTest::newRow("date") << "dyrdb.gdb" << "pracownicy" << "zatrudnionyod" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("timestamp") << "dyrdb.gdb" << "posiedzenia" << "data"
                               << QVariant(QDateTime(QDate(2026, 3, 29), QTime(2, 30, 15)));
    QTest::newRow("text in the second file") << "bazadyrplan.fdb" << "godziny" << "pon" << QVariant(QStringLiteral("8:00 – środa"));
}

// Stores the row's value with a bound parameter, reads the column back, and compares by the kind
// of the value stored.
void TestSchema::valuesRoundTrip()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, columnName);
    QFETCH(QVariant, value);

    TestInstallation installation;
    QSqlDatabase db = installation.connect(file);
    exec(db, QStringLiteral("insert into %1 (%2) values (?)").arg(table, columnName), {value});

    QSqlQuery query(db);
    // arg() fills %1 with the table and %2 with the column, whatever order they appear in the
    // text.
    QVERIFY(query.exec(QStringLiteral("select %2 from %1").arg(table, columnName)));
    // The first row is taken as the one just inserted, which holds only while the table started
    // empty.
    QVERIFY(query.next());
    QVariant back = query.value(0);
    // Text that arrives as bytes, as blob text may, is decoded as UTF-8 before comparing.
    if (back.typeId() == QMetaType::QByteArray)
        back = QString::fromUtf8(back.toByteArray());
    // A timestamp is compared as ISO text to the second, so only the written-out date and time
    // must agree; a date is compared as a date, everything else as text.
    if (value.typeId() == QMetaType::QDateTime)
        QCOMPARE(back.toDateTime().toString(Qt::ISODate), value.toDateTime().toString(Qt::ISODate));
    else if (value.typeId() == QMetaType::QDate)
        QCOMPARE(back.toDate(), value.toDate());
    else
        QCOMPARE(back.toString(), value.toString());
}

// Inserts seven words in reverse of Polish order and expects ORDER BY to restore it: C before Ć, Ł
// after the plain letters, Z before Ź before Ż, and lower-case "agata" before "Cieszyn", which a
// plain byte order would put after it.
void TestSchema::textSortsInPolishOrder()
{
    const QStringList polishOrder = {QStringLiteral("agata"),    QStringLiteral("Cieszyn"), QStringLiteral("Ćmielów"),
                                     QStringLiteral("Łódź"),     QStringLiteral("Zakopane"), QStringLiteral("źdźbło"),
                                     QStringLiteral("Żywiec")};
    TestInstallation installation;
    QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
    for (int i = polishOrder.size() - 1; i >= 0; --i)
        exec(db, QStringLiteral("insert into ksiazki (tytul) values (?)"), {polishOrder.at(i)});
    QCOMPARE(column(db, QStringLiteral("select tytul from ksiazki order by tytul")), polishOrder);
}

// Two identical subject rows must still get different RID values, so each row is told apart by its
// own key.
void TestSchema::equalRowsStayApart()
{
    TestInstallation installation;
    QSqlDatabase db = installation.connect(QStringLiteral("dyrdb.gdb"));
    exec(db, QStringLiteral("insert into slprzedmioty (nazwa) values (?)"), {QStringLiteral("Matematyka")});
    exec(db, QStringLiteral("insert into slprzedmioty (nazwa) values (?)"), {QStringLiteral("Matematyka")});
    // Exactly two keys are expected, which also relies on the table starting empty.
    const QStringList keys = column(db, QStringLiteral("select rid from slprzedmioty"));
    QCOMPARE(keys.size(), 2);
    QVERIFY(keys.at(0) != keys.at(1));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
