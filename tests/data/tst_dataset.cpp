// The dataset engine over real embedded databases: states and their errors,
// posting and deleting by key, generators, row order, requery and parameters,
// and the order in which a master's change reaches its details.

#include "datamodule.h"
#include "datasource.h"
#include "heldrows.h"
#include "openeddatamodule.h"
#include "sqlhelpers.h"
#include "sqlparameters.h"
#include "testhelpers.h"
#include "testinstallation.h"
#include "transaction.h"

#include <QDate>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Ferolin;

namespace {

// Like shown in the other test file, but a null is written as NULL, so a null and an empty text
// can be told apart in the list.
QStringList column(DataSet *dataSet, const QString &name)
{
    QStringList values;
    for (int row = 0; row < dataSet->recordCount(); ++row) {
        const QVariant value = dataSet->valueAt(row, dataSet->columnIndex(name));
        values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
    }
    return values;
}

// One stored row per call. The new row is left current, and the dataset is in Browse when the call
// returns.
void addRow(DataSet *dataSet, const QString &columnName, const QVariant &value)
{
    dataSet->append();
    dataSet->setValue(columnName, value);
    dataSet->post();
}

} // namespace

// Each test function gets a freshly opened data module: ndb for the datasets and db for a separate
// connection that checks what reached the file.
class TestDataSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void misuseRaisesTheLayersErrors_data();
    void misuseRaisesTheLayersErrors();
    void editOnAnEmptyTableInsertsTheFirstRow();
    void deleteInInsertStateCancels();
    void columnNamesIgnoreCase();

    void postSendsOneStatementAddressedByKey();
    void equalRowsAreUpdatedAndDeletedAlone();
    void failedPostKeepsStateAndValues();
    void nullAndEmptyTextStayApart();
    void nullsAreKeptAsTheFileKeepsThem_data();
    void nullsAreKeptAsTheFileKeepsThem();
    void writesAreRefusedWhereTheyCannotLand_data();
    void writesAreRefusedWhereTheyCannotLand();
    void tooLongTextIsRefusedNamingTheColumn_data();
    void tooLongTextIsRefusedNamingTheColumn();

    void generatorIsDrawnAtPostOnly();
    void generatorLeavesASetKeyAlone();

    void rowOrderHoldsUntilReopening();
    void cancelReturnsToTheRecordThatWasCurrent();

    void requeryKeepsBlanksAndTypesParameters();
    void requeryWithoutMatchesIsEmpty();
    void unsetParameterIsAnError();
    void parametersAreFoundOutsideQuotes_data();
    void parametersAreFoundOutsideQuotes();

    void movingSettlesAPendingRecord();
    void locateFindsARowByValue();
    void heldRowSetAsWrittenEqualsItReadAgain_data();
    void heldRowSetAsWrittenEqualsItReadAgain();
    void rowWrittenByTheProgramGoesBackWithARollback_data();
    void rowWrittenByTheProgramGoesBackWithARollback();
    void meetingTimeInADaylightSavingGapSurvives();

    void detailThatCannotBePostedStopsTheMastersChange_data();
    void detailThatCannotBePostedStopsTheMastersChange();
    void detailOfADetailFollowsTheMaster();

private:
    void addClassesWithPupils(const QStringList &pupils);

    std::unique_ptr<OpenedDataModule> m_opened;
};

void TestDataSet::init()
{
    m_opened = std::make_unique<OpenedDataModule>();
}

void TestDataSet::cleanup()
{
    m_opened.reset();
}

void TestDataSet::misuseRaisesTheLayersErrors_data()
{
    QTest::addColumn<std::function<void(DataModule &)>>("action");
    QTest::addColumn<QString>("message");

    // The expected messages are compared whole, so any change of wording in the dataset layer
    // changes these rows.
    const QString notEditing = QStringLiteral("Zbiór danych nie jest w trybie edycji ani dopisywania");
    const QString empty = QStringLiteral("Nie można wykonać tej operacji na pustym zbiorze danych");
    QTest::newRow("write in browse state")
        << std::function<void(DataModule &)>([](DataModule &ndb) { ndb.ttyp->setValue(QStringLiteral("typ2"), 2); })
        << notEditing;
    QTest::newRow("post in browse state")
        << std::function<void(DataModule &)>([](DataModule &ndb) { ndb.ttyp->post(); }) << notEditing;
    QTest::newRow("delete on an empty dataset")
        << std::function<void(DataModule &)>([](DataModule &ndb) { ndb.tklasy->remove(); }) << empty;
    // An empty expected message means no exception was raised.
    QTest::newRow("cancel in browse state does nothing")
        << std::function<void(DataModule &)>([](DataModule &ndb) { ndb.ttyp->cancel(); }) << QString();
}

void TestDataSet::misuseRaisesTheLayersErrors()
{
    QFETCH(std::function<void(DataModule &)>, action);
    QFETCH(QString, message);
    // errorOf returns the caught error's text, or an empty string when the action raised nothing.
    QCOMPARE(errorOf([&] { action(m_opened->ndb); }), message);
}

void TestDataSet::editOnAnEmptyTableInsertsTheFirstRow()
{
    DataSet *school = m_opened->ndb.tszkola;
    QCOMPARE(school->recordCount(), 0);
    // tszkola has no rows, so edit starts an insert: the first row is written by a post from Edit
    // as well as from Insert.
    school->edit();
    QCOMPARE(school->state(), DataSet::State::Insert);
    school->setValue(QStringLiteral("NAZWA"), QStringLiteral("Szkoła Podstawowa nr 3 w Łodzi"));
    school->post();
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwa from szkola")),
             QStringList{QStringLiteral("Szkoła Podstawowa nr 3 w Łodzi")});
    // Once a row exists, edit edits it.
    school->edit();
    QCOMPARE(school->state(), DataSet::State::Edit);
}

void TestDataSet::deleteInInsertStateCancels()
{
    addRow(m_opened->ndb.qslprzedm, QStringLiteral("nazwa"), QStringLiteral("Fizyka"));
    // The inserted record is counted at once: 1 stored row plus 1 pending gives 2.
    m_opened->ndb.qslprzedm->insert();
    QCOMPARE(m_opened->ndb.qslprzedm->recordCount(), 2);
    // remove on a record in Insert only drops it, like cancel. Nothing is deleted from the file.
    m_opened->ndb.qslprzedm->remove();
    QCOMPARE(m_opened->ndb.qslprzedm->state(), DataSet::State::Browse);
    QCOMPARE(m_opened->ndb.qslprzedm->recordCount(), 1);
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwa from slprzedmioty")), QStringList{QStringLiteral("Fizyka")});
}

void TestDataSet::columnNamesIgnoreCase()
{
    DataSet *notes = m_opened->ndb.torg;
    notes->insert();
    notes->setValue(QStringLiteral("tytul"), QStringLiteral("a"));
    // The three spellings address the same column: the later write wins, and any case reads it
    // back.
    notes->setValue(QStringLiteral("TYTUL"), QStringLiteral("b"));
    notes->setValue(QStringLiteral("Opis"), QStringLiteral("c"));
    QCOMPARE(notes->value(QStringLiteral("TyTuL")).toString(), QStringLiteral("b"));
    QCOMPARE(notes->value(QStringLiteral("OPIS")).toString(), QStringLiteral("c"));
    // An unknown column raises an error that names it, rather than returning a null value.
    QVERIFY(errorOf([&] { notes->value(QStringLiteral("brak")); }).contains(QStringLiteral("brak")));
}

void TestDataSet::postSendsOneStatementAddressedByKey()
{
    DataSet *staff = m_opened->ndb.qpracow;
    staff->append();
    staff->setValue(QStringLiteral("nazwisko"), QStringLiteral("Kowalska"));
    staff->setValue(QStringLiteral("zatrudnionyod"), QDate(2020, 9, 1));
    staff->setValue(QStringLiteral("zakres"), QStringLiteral("Wychowawczyni klasy 3b\nbiblioteka"));
    // In the expected text the columns are joined with '|' and a null shows as NULL. The date is
    // stored as a date and the line break in the text survives.
    staff->post();
    // The key the database gave the row comes back with it.
    QVERIFY(!staff->value(QStringLiteral("RID")).isNull());
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwisko, zatrudnionyod, zakres, imie from pracownicy")),
             QStringList{QStringLiteral("Kowalska|2020-09-01|Wychowawczyni klasy 3b\nbiblioteka|NULL")});

    // The edit reaches the same row by its key; only imie changes.
    staff->edit();
    staff->setValue(QStringLiteral("imie"), QStringLiteral("Żaneta"));
    staff->post();
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwisko, imie from pracownicy")),
             QStringList{QStringLiteral("Kowalska|Żaneta")});

    // The row is deleted by key. It disappears from the dataset and from the file.
    staff->remove();
    QCOMPARE(staff->recordCount(), 0);
    QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from pracownicy")), QStringList{QStringLiteral("0")});
}

void TestDataSet::equalRowsAreUpdatedAndDeletedAlone()
{
    DataSet *subjects = m_opened->ndb.qslprzedm;
    for (int i = 0; i < 3; ++i)
        addRow(subjects, QStringLiteral("nazwa"), QStringLiteral("Matematyka"));
    // Three equal names in key order, so row 1 is the second row inserted. An update or delete
    // addressed by values alone would hit all three.
    subjects->requery({QStringLiteral("select * from slprzedmioty order by rid")});

    subjects->moveTo(1);
    subjects->edit();
    subjects->setValue(QStringLiteral("nazwa"), QStringLiteral("Matematyka rozszerzona"));
    subjects->post();
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwa from slprzedmioty order by rid")),
             (QStringList{QStringLiteral("Matematyka"), QStringLiteral("Matematyka rozszerzona"),
                          QStringLiteral("Matematyka")}));

    // Deleting row 2, the third, leaves the first unchanged and the second with its new name.
    subjects->moveTo(2);
    subjects->remove();
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwa from slprzedmioty order by rid")),
             (QStringList{QStringLiteral("Matematyka"), QStringLiteral("Matematyka rozszerzona")}));
}

void TestDataSet::failedPostKeepsStateAndValues()
{
    DataSet *type = m_opened->ndb.ttyp;
    // The wrong type is accepted by setValue and fails only at the post.
    type->edit();
    type->setValue(QStringLiteral("typ2"), QStringLiteral("przedszkole"));
    const QString message = errorOf([&] { type->post(); });
    QVERIFY2(!message.isEmpty(), "a text in an integer column must fail");
    // After the failed post the record is still in Edit with what was typed, and the file keeps
    // its old value 0.
    QCOMPARE(type->state(), DataSet::State::Edit);
    QCOMPARE(type->value(QStringLiteral("typ2")).toString(), QStringLiteral("przedszkole"));
    QCOMPARE(stored(m_opened->db, QStringLiteral("select typ2 from ver")), QStringList{QStringLiteral("0")});

    // Mended, it posts.
    type->setValue(QStringLiteral("typ2"), 1);
    type->post();
    QCOMPARE(stored(m_opened->db, QStringLiteral("select typ2 from ver")), QStringList{QStringLiteral("1")});

    // A failed insert keeps the new record too.
    DataSet *classes = m_opened->ndb.tklasy;
    classes->append();
    // 600 characters exceed KLASA, so the insert fails at the post and the new record stays in
    // Insert with its full text.
    classes->setValue(QStringLiteral("KLASA"), QString(600, QLatin1Char('x')));
    QVERIFY(!errorOf([&] { classes->post(); }).isEmpty());
    QCOMPARE(classes->state(), DataSet::State::Insert);
    QCOMPARE(classes->value(QStringLiteral("KLASA")).toString().size(), 600);
}

void TestDataSet::nullAndEmptyTextStayApart()
{
    DataSet *books = m_opened->ndb.qksiazki;
    books->append();
    books->setValue(QStringLiteral("tytul"), QStringLiteral("Pan Tadeusz"));
    // An empty but non-null QString must be stored as an empty text, and an invalid QVariant as
    // NULL.
    books->setValue(QStringLiteral("wypozyczyl"), QString(QLatin1String("")));
    books->setValue(QStringLiteral("autor"), QVariant());
    books->post();
    // coalesce turns NULL into the text NULL, so the expected row is an empty wypozyczyl, then
    // '|', then NULL for autor.
    QCOMPARE(stored(m_opened->db, QStringLiteral("select coalesce(wypozyczyl, 'NULL'), coalesce(autor, 'NULL') from ksiazki")),
             QStringList{QStringLiteral("|NULL")});
    books->requery({QStringLiteral("select * from ksiazki")});
    QVERIFY(!books->value(QStringLiteral("wypozyczyl")).isNull());
    QVERIFY(books->value(QStringLiteral("autor")).isNull());
}

void TestDataSet::nullsAreKeptAsTheFileKeepsThem_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columnName");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("null");
    // A null QString, a null long text, an invalid QDate and an invalid QDateTime must all become
    // NULL. An empty text and a real date must not.
    QTest::newRow("null text") << "pracownicy" << "imie" << QVariant(QString()) << true;
    QTest::newRow("empty text") << "pracownicy" << "imie" << QVariant(QString(QLatin1String(""))) << false;
    QTest::newRow("null long text") << "pracownicy" << "zakres" << QVariant(QString()) << true;
    QTest::newRow("invalid date") << "pracownicy" << "zatrudnionyod" << QVariant(QDate()) << true;
    QTest::newRow("invalid date-time") << "posiedzenia" << "data" << QVariant(QDateTime()) << true;
    QTest::newRow("a date") << "pracownicy" << "zatrudnionyod" << QVariant(QDate(2026, 9, 1)) << false;
}

void TestDataSet::nullsAreKeptAsTheFileKeepsThem()
{
    QFETCH(QString, table);
    QFETCH(QString, columnName);
    QFETCH(QVariant, value);
    QFETCH(bool, null);
    // posiedzenia is reached through tposiedz; every other row uses qpracow.
    DataSet *dataSet = table == "pracownicy" ? m_opened->ndb.qpracow : m_opened->ndb.tposiedz;
    dataSet->append();
    dataSet->setValue(columnName, value);
    // Nullness is checked at three points: in memory before the post, after the post, and in the
    // file and once more after reopen.
    QCOMPARE(dataSet->value(columnName).isNull(), null);
    dataSet->post();
    QCOMPARE(dataSet->value(columnName).isNull(), null);
    QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from %1 where %2 is null").arg(table, columnName)),
             QStringList{null ? QStringLiteral("1") : QStringLiteral("0")});
    dataSet->reopen();
    QCOMPARE(dataSet->value(columnName).isNull(), null);
}

void TestDataSet::writesAreRefusedWhereTheyCannotLand_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("message");
    const QString cannot = QStringLiteral("nie można zmieniać");
    // A join, a computed column and an aggregate cannot be written back to one table. An explicit
    // read-only mark has a message of its own.
    QTest::newRow("a join") << "select u.nazwisko, k.klasa from uczniowie u join klasy k on k.id = u.idu" << false
                            << cannot;
    QTest::newRow("a computed column") << "select klasa, upper(klasa) as duza from klasy" << false << cannot;
    QTest::newRow("an aggregate") << "select count(*) as ile from klasy" << false << cannot;
    QTest::newRow("marked read-only") << "select * from klasy" << true << QStringLiteral("tylko do odczytu");
    // A single table with a condition stays writable, so every write below goes through.
    QTest::newRow("one table, a condition") << "select * from klasy where klasa <> ''" << false << QString();
}

void TestDataSet::writesAreRefusedWhereTheyCannotLand()
{
    QFETCH(QString, sql);
    QFETCH(bool, readOnly);
    QFETCH(QString, message);
    QSqlQuery insert(m_opened->db);
    QVERIFY(insert.exec(QStringLiteral("insert into klasy (id, klasa) values (1, '1a')")));
    QVERIFY(insert.exec(QStringLiteral("insert into uczniowie (idu, nazwisko) values (1, 'Bąk Ewa')")));
    // clear releases the helper query before the dataset runs its own statements on the file.
    insert.clear();

    DataSet *query = m_opened->ndb.qplan2;
    query->requery({sql});
    query->setReadOnly(readOnly);
    // canModify tells beforehand what the write attempts find: false exactly when a message is
    // expected.
    QCOMPARE(query->canModify(), message.isEmpty());
    const QList<std::function<void()>> writes = {
        [&] { query->edit(); },
        [&] { query->insert(); },
        [&] { query->append(); },
        [&] { query->remove(); },
    };
    for (const auto &write : writes) {
        const QString error = errorOf(write);
        // In the writable case each write is cancelled, but remove is carried out: the only class
        // is deleted, so the file ends with no class.
        if (message.isEmpty()) {
            QCOMPARE(error, QString());
            query->cancel();
        } else {
            // A refused write names the reason and the dataset qplan2, and leaves it in Browse.
            QVERIFY2(error.contains(message) && error.contains(QStringLiteral("qplan2")), qPrintable(error));
            QCOMPARE(query->state(), DataSet::State::Browse);
        }
    }
    QCOMPARE(stored(m_opened->db, QStringLiteral("select klasa from klasy")),
             message.isEmpty() ? QStringList() : QStringList{QStringLiteral("1a")});
    query->setReadOnly(false);

    // A table's statement is its name: a requery is refused and changes nothing.
    const QString tableRequery = errorOf([&] { m_opened->ndb.tklasy->requery({QStringLiteral("select * from uczniowie")}); });
    QVERIFY2(tableRequery.contains(QStringLiteral("tklasy")), qPrintable(tableRequery));
    QVERIFY(m_opened->ndb.tklasy->isActive());
    QCOMPARE(m_opened->ndb.tklasy->columnIndex(QStringLiteral("nazwisko")), -1);
}

void TestDataSet::tooLongTextIsRefusedNamingTheColumn_data()
{
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    // The limit of 500 is counted in characters. An emoji takes two UTF-16 units, so 500 emoji are
    // 1000 QChars and still fit; 500 ż fit though each takes two bytes in UTF-8.
    QTest::newRow("500 emoji fit") << emoji.repeated(500) << false;
    QTest::newRow("500 Polish letters fit") << QStringLiteral("ż").repeated(500) << false;
    // 501 characters are refused, whether 501 emoji, 'a' and 500 emoji, or 501 plain letters.
    QTest::newRow("501 emoji") << emoji.repeated(501) << true;
    QTest::newRow("a and 500 emoji") << QStringLiteral("a") + emoji.repeated(500) << true;
    QTest::newRow("501 letters") << QString(501, QLatin1Char('x')) << true;
}

void TestDataSet::tooLongTextIsRefusedNamingTheColumn()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    DataSet *books = m_opened->ndb.qksiazki;
    // Each text is tried on a new record and on an edit of an existing one.
    for (bool editing : {false, true}) {
        if (editing) {
            books->append();
            books->setValue(QStringLiteral("tytul"), QStringLiteral("Krótki"));
            books->post();
            books->edit();
        } else {
            books->append();
        }
        books->setValue(QStringLiteral("tytul"), text);
        const QString message = errorOf([&] { books->post(); });
        if (refused) {
            // The refusal names the column and the limit, and keeps the state and the typed text.
            // After cancel, the file keeps only what was stored before: the short title in the
            // edit pass, nothing in the insert pass.
            QVERIFY2(message.contains(QStringLiteral("tytul"), Qt::CaseInsensitive)
                         && message.contains(QStringLiteral("500 znaków")),
                     qPrintable(message));
            QCOMPARE(books->state(), editing ? DataSet::State::Edit : DataSet::State::Insert);
            QCOMPARE(books->value(QStringLiteral("tytul")).toString(), text);
            books->cancel();
            QCOMPARE(stored(m_opened->db, QStringLiteral("select tytul from ksiazki")),
                     editing ? QStringList{QStringLiteral("Krótki")} : QStringList());
        } else {
            QCOMPARE(message, QString());
            // An accepted text is stored exactly once. The new row is removed so the edit pass
            // starts from an empty table.
            QCOMPARE(stored(m_opened->db, QStringLiteral("select tytul from ksiazki")).count(text), 1);
            if (!editing)
                books->remove();
        }
    }
}

void TestDataSet::generatorIsDrawnAtPostOnly()
{
    const auto generatorValue = [&] {
        // A step of 0 reads the generator's current value without advancing it.
        return stored(m_opened->db, QStringLiteral("select gen_id(GEN_KLASY_ID, 0) from rdb$database")).first().toInt();
    };
    DataSet *classes = m_opened->ndb.tklasy;
    classes->insert();
    classes->setValue(QStringLiteral("KLASA"), QStringLiteral("1a"));
    // Insert leaves ID null and draws nothing. A cancelled insert costs no number.
    QVERIFY(classes->value(QStringLiteral("ID")).isNull());
    QCOMPARE(generatorValue(), 0);
    classes->cancel();
    QCOMPARE(generatorValue(), 0);

    classes->insert();
    classes->setValue(QStringLiteral("KLASA"), QStringLiteral("1a"));
    classes->post();
    // The post draws the key: the first class gets 1 and the next 2, both filled back into the
    // record.
    QCOMPARE(classes->value(QStringLiteral("ID")).toInt(), 1);
    addRow(classes, QStringLiteral("KLASA"), QStringLiteral("1a"));
    QCOMPARE(classes->value(QStringLiteral("ID")).toInt(), 2);
    QCOMPARE(stored(m_opened->db, QStringLiteral("select id, klasa from klasy order by id")),
             (QStringList{QStringLiteral("1|1a"), QStringLiteral("2|1a")}));
}

void TestDataSet::generatorLeavesASetKeyAlone()
{
    DataSet *notes = m_opened->ndb.torg;
    notes->insert();
    // An ID set before the post is kept, and the generator stays at 0.
    notes->setValue(QStringLiteral("ID"), 77);
    notes->post();
    QCOMPARE(stored(m_opened->db, QStringLiteral("select id from org")), QStringList{QStringLiteral("77")});
    QCOMPARE(stored(m_opened->db, QStringLiteral("select gen_id(GEN_ORG_ID, 0) from rdb$database")),
             QStringList{QStringLiteral("0")});
    // tplan's generator has no key column and is never drawn.
    addRow(m_opened->ndb.tplan, QStringLiteral("idp"), 5);
    QCOMPARE(stored(m_opened->db, QStringLiteral("select gen_id(GEN_PLANL_ID, 0) from rdb$database")),
             QStringList{QStringLiteral("0")});
}

void TestDataSet::rowOrderHoldsUntilReopening()
{
    DataSet *authors = m_opened->ndb.qaut;
    for (const char *name : {"Mickiewicz Adam", "Żeromski Stefan", "Kochanowski Jan"})
        addRow(authors, QStringLiteral("autor"), QString::fromUtf8(name));
    QCOMPARE(column(authors, QStringLiteral("autor")),
             (QStringList{QStringLiteral("Mickiewicz Adam"), QStringLiteral("Żeromski Stefan"),
                          QStringLiteral("Kochanowski Jan")}));

    // Insert goes before the current record; an edit keeps its place.
    authors->moveTo(1);
    authors->insert();
    authors->setValue(QStringLiteral("autor"), QStringLiteral("Asnyk Adam"));
    authors->post();
    authors->moveTo(0);
    authors->edit();
    authors->setValue(QStringLiteral("autor"), QStringLiteral("Zapolska Gabriela"));
    authors->post();
    // Trace: the first three rows, then the new author at row 1, then the first author renamed,
    // giving the four shown.
    QCOMPARE(column(authors, QStringLiteral("autor")),
             (QStringList{QStringLiteral("Zapolska Gabriela"), QStringLiteral("Asnyk Adam"),
                          QStringLiteral("Żeromski Stefan"), QStringLiteral("Kochanowski Jan")}));
    authors->moveTo(2);
    // Deleting row 2 leaves row 2 current, which is now the author that followed it.
    authors->remove();
    QCOMPARE(authors->currentRow(), 2);
    QCOMPARE(authors->value(QStringLiteral("autor")).toString(), QStringLiteral("Kochanowski Jan"));

    authors->close();
    // Only reopening applies the query's own order to the three remaining authors.
    authors->open();
    QCOMPARE(column(authors, QStringLiteral("autor")),
             (QStringList{QStringLiteral("Asnyk Adam"), QStringLiteral("Kochanowski Jan"),
                          QStringLiteral("Zapolska Gabriela")}));
}

void TestDataSet::cancelReturnsToTheRecordThatWasCurrent()
{
    DataSet *authors = m_opened->ndb.qaut;
    for (const char *name : {"A", "B", "C"})
        addRow(authors, QStringLiteral("autor"), QString::fromLatin1(name));
    authors->moveTo(1);
    authors->insert();
    // Cancelling an insert or an append returns to B, which was current before, not to a neighbour
    // or to the last row.
    authors->cancel();
    QCOMPARE(authors->value(QStringLiteral("autor")).toString(), QStringLiteral("B"));
    authors->append();
    authors->cancel();
    QCOMPARE(authors->value(QStringLiteral("autor")).toString(), QStringLiteral("B"));
    QCOMPARE(column(authors, QStringLiteral("autor")), (QStringList{"A", "B", "C"}));
}

void TestDataSet::requeryKeepsBlanksAndTypesParameters()
{
    DataSet *notes = m_opened->ndb.torg;
    const QDate day(2026, 12, 14);
    // Two notes are on the same day and one on the next.
    for (const QDate &date : {day, day.addDays(1), day}) {
        notes->append();
        notes->setValue(QStringLiteral("data"), date);
        notes->setValue(QStringLiteral("tytul"), date.toString(Qt::ISODate));
        notes->post();
    }

    // A date parameter given with a time of day still finds the day's notes.
    m_opened->ndb.qorg->requery({QStringLiteral("select * from org"), QStringLiteral(" where data=:nazwa ")},
                         {{QStringLiteral("NAZWA"), QDateTime(day, QTime(15, 42, 7)).date()}});
    // sql() gives back the parts as set, blanks included.
    QCOMPARE(m_opened->ndb.qorg->sql(), (QStringList{QStringLiteral("select * from org"), QStringLiteral(" where data=:nazwa ")}));
    QCOMPARE(m_opened->ndb.qorg->recordCount(), 2);

    m_opened->ndb.qplan2->requery({QStringLiteral("select * from planl"), QStringLiteral(" where idp=:id ")},
                           {{QStringLiteral("id"), 4}});
    // qplan2 has no planl row with idp 4, so it opens empty.
    QCOMPARE(m_opened->ndb.qplan2->recordCount(), 0);

    addRow(m_opened->ndb.qksiazki, QStringLiteral("tytul"), QStringLiteral("Źródło"));
    // Case is ignored in a parameter name with non-ASCII letters too: Tytuł matches TYTUŁ.
    m_opened->ndb.qksiazki->requery({QStringLiteral("select * from ksiazki where tytul=:Tytuł")},
                             {{QStringLiteral("TYTUŁ"), QStringLiteral("Źródło")}});
    QCOMPARE(m_opened->ndb.qksiazki->recordCount(), 1);
}

void TestDataSet::requeryWithoutMatchesIsEmpty()
{
    QSignalSpy current(m_opened->ndb.qorg, &DataSet::currentChanged);
    m_opened->ndb.qorg->requery({QStringLiteral("select * from org where data=:nazwa")},
                         {{QStringLiteral("nazwa"), QDate(1999, 1, 1)}});
    QCOMPARE(m_opened->ndb.qorg->recordCount(), 0);
    // No rows means no current row (-1) and eof. value gives null instead of an error, and
    // currentChanged is still emitted.
    QCOMPARE(m_opened->ndb.qorg->currentRow(), -1);
    QVERIFY(m_opened->ndb.qorg->eof());
    QVERIFY(m_opened->ndb.qorg->value(QStringLiteral("tytul")).isNull());
    QVERIFY(!current.isEmpty());
}

void TestDataSet::unsetParameterIsAnError()
{
    DataSet *query = m_opened->ndb.qplan2;
    // A parameter with no value raises an error naming it, and the query is left closed.
    QVERIFY(errorOf([&] { query->requery({QStringLiteral("select * from planl where idp=:nieznany")}); })
                .contains(QStringLiteral("nieznany")));
    QVERIFY(!query->isActive());
}

void TestDataSet::parametersAreFoundOutsideQuotes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");
    // Each :name outside quotes becomes ? in order, with its name in upper case. A name inside a
    // string literal, a literal with a doubled quote or a -- comment stays as text.
    QTest::newRow("two names") << "select * from t where a=:Id and b = :nazwa"
                               << "select * from t where a=? and b = ?" << QStringList{"ID", "NAZWA"};
    QTest::newRow("Polish letters") << "where tytul=:tytuł" << "where tytul=?" << QStringList{"TYTUŁ"};
    QTest::newRow("inside a string") << "where a = ':nie' and b=:tak" << "where a = ':nie' and b=?"
                                     << QStringList{"TAK"};
    QTest::newRow("doubled quote") << "where a = 'it''s :nie' or c=:x" << "where a = 'it''s :nie' or c=?"
                                   << QStringList{"X"};
    QTest::newRow("comment") << "select 1 -- :nie\nfrom t where d=:d" << "select 1 -- :nie\nfrom t where d=?"
                             << QStringList{"D"};
}

void TestDataSet::parametersAreFoundOutsideQuotes()
{
    QFETCH(QString, sql);
    QFETCH(QString, positional);
    QFETCH(QStringList, names);
    // parseParameters is checked alone here, without a database.
    const ParsedSql parsed = parseParameters(sql);
    QCOMPARE(parsed.positional, positional);
    QCOMPARE(parsed.names, names);
}

void TestDataSet::movingSettlesAPendingRecord()
{
    DataSet *authors = m_opened->ndb.qaut;
    addRow(authors, QStringLiteral("autor"), QStringLiteral("A"));
    addRow(authors, QStringLiteral("autor"), QStringLiteral("B"));

    authors->moveTo(0);
    authors->edit();
    authors->setValue(QStringLiteral("autor"), QStringLiteral("A2"));
    // Moving posts the pending edit, which reaches the file before the move completes.
    authors->moveTo(1);
    QCOMPARE(authors->state(), DataSet::State::Browse);
    QCOMPARE(stored(m_opened->db, QStringLiteral("select autor from autorzy order by autor")),
             (QStringList{QStringLiteral("A2"), QStringLiteral("B")}));

    // An untouched new record is dropped, and the target row is still the one asked for.
    authors->moveTo(0);
    // The insert adds a third row before row 0, so B moves to row 2.
    authors->insert();
    QCOMPARE(authors->recordCount(), 3);
    authors->moveTo(2);
    // moveTo(2) refers to B in the three-row list. After the untouched row is dropped, B is at row
    // 1 but is still the record made current.
    QCOMPARE(authors->recordCount(), 2);
    QCOMPARE(authors->value(QStringLiteral("autor")).toString(), QStringLiteral("B"));
}

void TestDataSet::locateFindsARowByValue()
{
    DataSet *notes = m_opened->ndb.torg;
    for (const char *title : {"Rada", "Wywiadówka", "Apel"})
        addRow(notes, QStringLiteral("tytul"), QString::fromUtf8(title));
    // Keeps the second note's key before editing another row.
    const QVariant second = notes->valueAt(1, notes->columnIndex(QStringLiteral("ID")));
    QVERIFY(second.toInt() > 0);

    // A pending change is posted before the search; the key is found as an
    // integer whatever the variant's type.
    notes->moveTo(2);
    notes->edit();
    notes->setValue(QStringLiteral("tytul"), QStringLiteral("Apel szkolny"));
    // locate first posts the pending edit of row 2, then finds the key given as qlonglong. It
    // returns the row index, 1, and makes it current.
    QCOMPARE(notes->locate(QStringLiteral("id"), QVariant(second.toLongLong())), 1);
    QCOMPARE(notes->currentRow(), 1);
    QCOMPARE(notes->state(), DataSet::State::Browse);
    QCOMPARE(notes->value(QStringLiteral("tytul")).toString(), QStringLiteral("Wywiadówka"));
    QCOMPARE(stored(m_opened->db, QStringLiteral("select tytul from org where tytul starting with 'Apel'")),
             QStringList{QStringLiteral("Apel szkolny")});

    // No match, or a null, leaves the current record where it was.
    QCOMPARE(notes->locate(QStringLiteral("ID"), 9999), -1);
    QCOMPARE(notes->locate(QStringLiteral("tytul"), QVariant()), -1);
    QCOMPARE(notes->currentRow(), 1);
    QCOMPARE(notes->locate(QStringLiteral("TYTUL"), QStringLiteral("Rada")), 0);
}

using ColumnValues = QList<std::pair<QString, QVariant>>;

void TestDataSet::heldRowSetAsWrittenEqualsItReadAgain_data()
{
    QTest::addColumn<QString>("update");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<ColumnValues>("written");
    QTest::addColumn<QStringList>("titlesHeld");

    // Titles in held order. Only the title update changes the order.
    const QStringList unmoved{"Dziady", "Lalka", "Potop"};
    QTest::newRow("lent") << "update ksiazki set wypoz = ?, wypozyczyl = ? where tytul = 'Lalka'"
                          << QVariantList{1, "Nowak Jan"}
                          << ColumnValues{{"wypoz", 1}, {"WYPOZYCZYL", "Nowak Jan"}} << unmoved;
    QTest::newRow("back on the shelf") << "update ksiazki set wypoz = ?, wypozyczyl = ? where tytul = 'Lalka'"
                                       << QVariantList{0, ""} << ColumnValues{{"wypoz", 0}, {"wypozyczyl", ""}}
                                       << unmoved;
    QTest::newRow("null") << "update ksiazki set wypozyczyl = ? where tytul = 'Lalka'" << QVariantList{QVariant()}
                          << ColumnValues{{"wypozyczyl", QVariant()}} << unmoved;
    // The held order and the folded copy follow a title set so.
    QTest::newRow("title") << "update ksiazki set tytul = ? where tytul = 'Lalka'" << QVariantList{"Quo vadis"}
                           << ColumnValues{{"tytul", "Quo vadis"}}
                           << QStringList{"Dziady", "Potop", "Quo vadis"};
}

void TestDataSet::heldRowSetAsWrittenEqualsItReadAgain()
{
    QFETCH(QString, update);
    QFETCH(QVariantList, values);
    QFETCH(ColumnValues, written);
    QFETCH(QStringList, titlesHeld);

    // Three rows written directly, in an order other than by title.
    for (const char *title : {"Potop", "Lalka", "Dziady"})
        exec(m_opened->db, "insert into ksiazki (nrinw, tytul, wypoz, wypozyczyl) values ('1', ?, null, null)",
             {QString::fromUtf8(title)});
    const QVariant key = stored(m_opened->db, "select rid from ksiazki where tytul = 'Lalka'").value(0).toLongLong();
    // Builds a query dataset that keeps held rows ordered and folded by title. Two of them start
    // the same, so the one patched by values and the one that reads the row again can be compared.
    const auto opened = [this] {
        auto dataSet = std::make_unique<DataSet>(DataSet::Kind::Query, m_opened->ndb.ZConnection1, "qbooks");
        dataSet->setSql({"select * from ksiazki order by tytul"});
        dataSet->keepHeldOrder("tytul");
        dataSet->keepFolded("tytul");
        dataSet->open();
        return dataSet;
    };
    const std::unique_ptr<DataSet> patched = opened();
    const std::unique_ptr<DataSet> reread = opened();
    // The row is changed in the file after both datasets were opened.
    exec(m_opened->db, update, values);

    QSignalSpy resets(patched.get(), &DataSet::rowsReset);
    // The patch names its columns in mixed case and the reread uses upper case, so keys and
    // columns match regardless of case. The patch alone must give exactly one reset.
    patched->patchHeldRow("rid", key, written);
    reread->rereadHeldRow("RID", key);
    QCOMPARE(resets.size(), 1);
    const HeldRows &held = patched->heldRows();
    QCOMPARE(held.storedCount(), 3);
    // Every held row and its folded copy must be the same either way. Otherwise a patch and a
    // reread would show different data.
    for (int index = 0; index < held.storedCount(); ++index) {
        QCOMPARE(held.stored(index).values(), reread->heldRows().stored(index).values());
        QCOMPARE(held.folded(index), reread->heldRows().folded(index));
    }
    QStringList titles;
    for (int index = 0; index < held.storedCount(); ++index)
        titles << held.stored(index).value(held.columnIndex("tytul")).toString();
    QCOMPARE(titles, titlesHeld);

    // A key no row holds changes nothing.
    patched->patchHeldRow("rid", 999999, written);
    QCOMPARE(resets.size(), 1);
}

void TestDataSet::rowWrittenByTheProgramGoesBackWithARollback_data()
{
    QTest::addColumn<bool>("patch"); // else read again
    QTest::newRow("patched") << true;
    QTest::newRow("read again") << false;
}

// A row the program wrote by a statement of its own and then set in the
// held rows is a change like a post: the transaction rolled back, memory
// goes back with the file instead of showing what was never stored.
void TestDataSet::rowWrittenByTheProgramGoesBackWithARollback()
{
    QFETCH(bool, patch);
    exec(m_opened->db, "insert into ksiazki (nrinw, tytul, wypoz, wypozyczyl) values ('1', 'Lalka', 0, '')");
    DataSet books(DataSet::Kind::Query, m_opened->ndb.ZConnection1, "qbooks");
    books.setSql({"select * from ksiazki"});
    books.open();
    // Takes the key and the stored borrower before the transaction.
    const QVariant key = books.value("RID");
    const QStringList asStored = column(&books, "WYPOZYCZYL");
    QSignalSpy resets(&books, &DataSet::rowsReset);
    {
        // Leaving this block without a commit rolls the update back. The held row must follow the
        // file back to what it stored.
        Transaction transaction(m_opened->ndb.ZConnection1);
        m_opened->ndb.ZConnection1->execute("update ksiazki set wypoz = 1, wypozyczyl = 'Bąk Ewa' where rid = ?", {key});
        if (patch)
            books.patchHeldRow("RID", key, {{"wypoz", 1}, {"wypozyczyl", "Bąk Ewa"}});
        else
            books.rereadHeldRow("RID", key);
        // Inside the transaction the dataset already shows the new borrower.
        QCOMPARE(column(&books, "WYPOZYCZYL"), QStringList{"Bąk Ewa"});
        // Left without commit: rolled back.
    }
    QCOMPARE(column(&books, "WYPOZYCZYL"), asStored);
    QCOMPARE(books.value("WYPOZ"), QVariant(0));
    // Two resets: one when the row was set, one when the rollback put it back.
    QCOMPARE(resets.size(), 2); // set, then put back
}

void TestDataSet::meetingTimeInADaylightSavingGapSurvives()
{
    // 2:30 on the last Sunday of March does not exist in Polish local time.
    qputenv("TZ", "Europe/Warsaw");
    // The check only means something where 2:30 on this date is a gap. A valid local time there
    // means no zone data, and the test is skipped.
    if (QDateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid())
        QSKIP("no Europe/Warsaw time zone data on this machine");

    QSqlQuery insert(m_opened->db);
    // The value is written straight into the file, so the dataset must read a time the local clock
    // skips.
    QVERIFY(insert.exec(QStringLiteral("insert into posiedzenia (data, zagadnienia) "
                                       "values ('2026-03-29 02:30:00', 'Klasyfikacja')")));
    insert.clear();
    DataSet *meetings = m_opened->ndb.tposiedz;
    meetings->close();
    meetings->open();
    const QDateTime read = meetings->value(QStringLiteral("DATA")).toDateTime();
    QCOMPARE(read.date(), QDate(2026, 3, 29));
    // The value is read back with its clock fields as stored, not shifted past the gap.
    QCOMPARE(read.time(), QTime(2, 30));

    meetings->edit();
    meetings->setValue(QStringLiteral("ZAGADNIENIA"), QStringLiteral("Klasyfikacja śródroczna"));
    // Posting an edit of another column leaves the stored time as it was read.
    meetings->post();
    QCOMPARE(stored(m_opened->db, QStringLiteral("select cast(data as varchar(30)) from posiedzenia")),
             QStringList{QStringLiteral("2026-03-29 02:30:00.0000")});

    meetings->edit();
    // A UTC date-time is stored by its clock fields, so 2:45 UTC is written as 02:45.
    meetings->setValue(QStringLiteral("DATA"), QDateTime(QDate(2026, 3, 29), QTime(2, 45), Qt::UTC));
    meetings->post();
    QCOMPARE(stored(m_opened->db, QStringLiteral("select cast(data as varchar(30)) from posiedzenia")),
             QStringList{QStringLiteral("2026-03-29 02:45:00.0000")});
    qunsetenv("TZ");
}

// One class a pupil, named 1a, 1b, ... in the order given.
void TestDataSet::addClassesWithPupils(const QStringList &pupils)
{
    DataSet *classes = m_opened->ndb.tklasy;
    for (int i = 0; i < pupils.size(); ++i) {
        // Each class is posted and current before its pupil is appended, so pupil i belongs to
        // class i. QChar(u'a' + i) names them 1a, 1b and so on.
        addRow(classes, QStringLiteral("KLASA"), QStringLiteral("1") + QChar(u'a' + i));
        addRow(m_opened->ndb.quczniowie, QStringLiteral("nazwisko"), pupils.at(i));
    }
    // Ends on the first class, whose one pupil is then current.
    classes->moveTo(0);
}

void TestDataSet::detailThatCannotBePostedStopsTheMastersChange_data()
{
    QTest::addColumn<QString>("masterAction");
    QTest::newRow("post a class edit") << "post";
    QTest::newRow("cancel a class edit") << "cancel";
    QTest::newRow("move to another class") << "move";
    // Four master changes: posting or cancelling a class edit, moving to another class, and
    // closing tklasy.
    QTest::newRow("close the classes") << "close";
}

// A pupil edit that the engine refuses (a name longer than its column) is
// settled before the class changes: the class's change fails with it and
// leaves the class, the pupil and the file as they were.
void TestDataSet::detailThatCannotBePostedStopsTheMastersChange()
{
    QFETCH(QString, masterAction);
    addClassesWithPupils({QStringLiteral("Bąk Ewa"), QStringLiteral("Cichy Piotr")});
    DataSet *classes = m_opened->ndb.tklasy;
    DataSet *pupils = m_opened->ndb.quczniowie;
    // Only the post and cancel cases edit the class first.
    const bool classEdited = masterAction == "post" || masterAction == "cancel";
    if (classEdited) {
        classes->edit();
        classes->setValue(QStringLiteral("KLASA"), QStringLiteral("2a"));
    }
    pupils->edit();
    // 501 characters exceed nazwisko, so the pupil's post is refused by the engine.
    const QString tooLong(501, QLatin1Char('x'));
    pupils->setValue(QStringLiteral("nazwisko"), tooLong);

    const QString message = errorOf([&] {
        if (masterAction == "post")
            classes->post();
        else if (masterAction == "cancel")
            classes->cancel();
        else if (masterAction == "move")
            classes->moveTo(1);
        else
            classes->close();
    });
    // Even cancel and close try to post the pupil first, and fail with the pupil's error naming
    // its column.
    QVERIFY2(message.contains(QStringLiteral("nazwisko"), Qt::CaseInsensitive), qPrintable(message));
    // The class keeps its state, its row and its typed name, and the pupil keeps Edit with its
    // text. Both class names in the file are unchanged.
    QCOMPARE(classes->state(), classEdited ? DataSet::State::Edit : DataSet::State::Browse);
    QCOMPARE(classes->currentRow(), 0);
    QCOMPARE(classes->value(QStringLiteral("KLASA")).toString(), classEdited ? QStringLiteral("2a") : QStringLiteral("1a"));
    QCOMPARE(pupils->state(), DataSet::State::Edit);
    QCOMPARE(pupils->value(QStringLiteral("nazwisko")).toString(), tooLong);
    QCOMPARE(stored(m_opened->db, QStringLiteral("select klasa from klasy order by id")),
             (QStringList{QStringLiteral("1a"), QStringLiteral("1b")}));

    // Mended, the pupil goes first and the class's change follows.
    pupils->setValue(QStringLiteral("nazwisko"), QStringLiteral("Bąk Ewelina"));
    // Cancel, move and close are all retried as a move to class 1, which posts the mended pupil
    // first.
    if (masterAction == "post")
        classes->post();
    else
        classes->moveTo(1);
    QCOMPARE(pupils->state(), DataSet::State::Browse);
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwisko from uczniowie order by nazwisko")),
             (QStringList{QStringLiteral("Bąk Ewelina"), QStringLiteral("Cichy Piotr")}));
}

// A detail of a detail follows when its master's current record moves
// because the master's own master moved: its pending record is settled with
// the record it was typed for, and it shows the new record's rows.
void TestDataSet::detailOfADetailFollowsTheMaster()
{
    addClassesWithPupils({QStringLiteral("Bąk Ewa"), QStringLiteral("Cichy Piotr")});
    DataSet *classes = m_opened->ndb.tklasy;
    DataSet *pupils = m_opened->ndb.quczniowie;
    DataSet notes(DataSet::Kind::Query, m_opened->ndb.ZConnection1, QStringLiteral("qnotatki"));
    notes.setSql({QStringLiteral("select rid, notatki from uczniowie")});
    // notes links its RID to the pupils' RID through DataSource11. It is a detail of the pupils,
    // which are a detail of tklasy.
    notes.setMasterLink(m_opened->ndb.DataSource11, QStringLiteral("RID"), QStringLiteral("RID"));
    notes.open();
    // Each class has one pupil, so notes shows one row, that pupil's.
    QCOMPARE(notes.recordCount(), 1);
    QCOMPARE(notes.value(QStringLiteral("RID")), pupils->value(QStringLiteral("RID")));

    notes.edit();
    notes.setValue(QStringLiteral("NOTATKI"), QStringLiteral("Alergia na orzechy"));
    // Moving the class moves the pupils. Notes posts its edit for the pupil it was typed for, then
    // shows the new pupil's row.
    classes->moveTo(1);
    QCOMPARE(pupils->value(QStringLiteral("nazwisko")).toString(), QStringLiteral("Cichy Piotr"));
    QCOMPARE(notes.state(), DataSet::State::Browse);
    QCOMPARE(notes.recordCount(), 1);
    QCOMPARE(notes.value(QStringLiteral("RID")), pupils->value(QStringLiteral("RID")));
    // The note is stored with the first pupil; the second has NULL.
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwisko, notatki from uczniowie order by nazwisko")),
             (QStringList{QStringLiteral("Bąk Ewa|Alergia na orzechy"), QStringLiteral("Cichy Piotr|NULL")}));

    classes->moveTo(0);
    // Coming back shows the note as it was stored.
    QCOMPARE(notes.value(QStringLiteral("NOTATKI")).toString(), QStringLiteral("Alergia na orzechy"));
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
