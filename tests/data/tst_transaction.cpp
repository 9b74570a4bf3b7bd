// The scoped transaction: what it commits together, what a rollback takes
// back from the file and from the datasets, and guards inside guards.

#include "datamodule.h"
#include "openeddatamodule.h"
#include "testhelpers.h"
#include "testinstallation.h"
#include "transaction.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Ferolin;

namespace {

// An empty exception type thrown by the "exception" row, so the scope is left by a throw that is
// not a DbError; the test catches it in a handler of its own.
struct Failure
{
};

} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void commitWritesEverythingAtOnce();
    void failedStepTakesBackTheEarlierOnes_data();
    void failedStepTakesBackTheEarlierOnes();
    void innerGuardWithoutCommitRollsBackTheWhole();
    void otherConnectionIsNotPartOfIt();

private:
    // Made anew in init and released in cleanup, so each test function works on an
    // OpenedDataModule of its own.
    std::unique_ptr<OpenedDataModule> m_opened;
};

void TestTransaction::init()
{
    m_opened = std::make_unique<OpenedDataModule>();
}

void TestTransaction::cleanup()
{
    m_opened.reset();
}

void TestTransaction::commitWritesEverythingAtOnce()
{
    DataModule &ndb = m_opened->ndb;
    {
        // Everything on ZConnection1 from here to the commit at the end of the scope is held back:
        // the class, its three timetable rows and the subject.
        Transaction transaction(ndb.ZConnection1);
        ndb.tklasy->append();
        ndb.tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("1a"));
        ndb.tklasy->post();
        for (int i = 0; i < 3; ++i) {
            ndb.tplan->append();
            // The ID drawn by the class's post is copied into each row; the check after the scope
            // expects it to be 1.
            ndb.tplan->setValue(QStringLiteral("idp"), ndb.tklasy->value(QStringLiteral("ID")));
            ndb.tplan->post();
        }
        ndb.ZConnection1->execute(QStringLiteral("insert into slprzedmioty (nazwa) values (?)"), {QStringLiteral("Fizyka")});
        // Another connection to the file sees nothing before the commit.
        QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from planl")), QStringList{"0"});
        // The transaction's own reads see its rows.
        ndb.qslprzedm->reopen();
        // One row, because the query reads through the same connection inside the open
        // transaction, while m_opened->db still sees none.
        QCOMPARE(ndb.qslprzedm->recordCount(), 1);
        transaction.commit();
    }
    QCOMPARE(stored(m_opened->db, QStringLiteral("select klasa from klasy")), QStringList{"1a"});
    QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from planl where idp = 1")), QStringList{"3"});
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwa from slprzedmioty")), QStringList{"Fizyka"});
    // Statements after the scope commit on their own again.
    ndb.ZConnection1->execute(QStringLiteral("delete from slprzedmioty"));
    // The other connection sees the delete at once, which shows no transaction was left open on
    // ZConnection1.
    QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from slprzedmioty")), QStringList{"0"});
}

void TestTransaction::failedStepTakesBackTheEarlierOnes_data()
{
    QTest::addColumn<QString>("failure");
    // The first two rows end in a DbError, from the engine and from a refused post; the third
    // throws Failure; the last returns without commit. All four must roll back the same way.
    QTest::newRow("the engine refuses a statement") << "statement";
    QTest::newRow("a post is refused") << "post";
    QTest::newRow("an exception of the caller") << "exception";
    QTest::newRow("the scope is left without commit") << "return";
}

void TestTransaction::failedStepTakesBackTheEarlierOnes()
{
    QFETCH(QString, failure);
    DataModule &ndb = m_opened->ndb;
    // This class is committed before the transaction and is the "0a" that must survive the
    // rollback.
    ndb.tklasy->append();
    ndb.tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("0a"));
    ndb.tklasy->post();
    // The query with its parameter is the state that must come back after the requery inside the
    // steps.
    ndb.qorg->requery({QStringLiteral("select * from org where id = :id")}, {{QStringLiteral("id"), 1}});

    // A new class typed in a dialog, its key not drawn yet.
    ndb.tklasy->append();
    ndb.tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("1a"));
    // The rollback must reload tklasy's rows; the check after the steps expects at least one
    // reset.
    QSignalSpy classResets(ndb.tklasy, &DataSet::rowsReset);
    // The steps run in a lambda so that the "return" row can leave the guard's scope early and the
    // throws reach the try below.
    const auto steps = [&] {
        Transaction transaction(ndb.ZConnection1);
        ndb.tklasy->post();
        ndb.tplan->append();
        ndb.tplan->setValue(QStringLiteral("idp"), ndb.tklasy->value(QStringLiteral("ID")));
        ndb.tplan->post();
        // This would turn "0a" into "0a!"; the check for "0a" after the steps shows the rollback
        // took it back.
        ndb.ZConnection1->execute(QStringLiteral("update klasy set klasa = klasa || '!'"));
        ndb.qorg->requery({QStringLiteral("select * from org")});
        if (failure == "statement")
            ndb.ZConnection1->execute(QStringLiteral("insert into brak_tabeli values (1)"));
        if (failure == "post") {
            ndb.tplan->append();
            ndb.tplan->setValue(QStringLiteral("idp"), QStringLiteral("nie liczba"));
            ndb.tplan->post();
        }
        if (failure == "exception")
            throw Failure();
        if (failure == "return")
            return;
        transaction.commit();
    };
    // Only DbError and Failure are caught; the "return" row throws nothing.
    try {
        steps();
    } catch (const DbError &) {
    } catch (const Failure &) {
    }

    // Nothing of the steps is in the file.
    QCOMPARE(stored(m_opened->db, QStringLiteral("select klasa from klasy")), QStringList{"0a"});
    QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from planl")), QStringList{"0"});
    // The datasets show what they showed before: the new class pending with
    // what was typed and no key, no timetable row, the old query.
    QCOMPARE(ndb.tklasy->state(), DataSet::State::Insert);
    QCOMPARE(ndb.tklasy->recordCount(), 2);
    QCOMPARE(ndb.tklasy->value(QStringLiteral("KLASA")).toString(), QStringLiteral("1a"));
    QVERIFY(ndb.tklasy->value(QStringLiteral("ID")).isNull());
    QCOMPARE(ndb.tklasy->valueAt(0, ndb.tklasy->columnIndex(QStringLiteral("KLASA"))).toString(),
             QStringLiteral("0a"));
    QVERIFY(!classResets.isEmpty());
    QCOMPARE(ndb.tplan->recordCount(), 0);
    QCOMPARE(ndb.tplan->state(), DataSet::State::Browse);
    QCOMPARE(ndb.qorg->sql(), QStringList{QStringLiteral("select * from org where id = :id")});

    // Posting again writes the class, with a fresh key.
    ndb.tklasy->post();
    // Outside any guard the post commits on its own and draws a new key.
    QCOMPARE(stored(m_opened->db, QStringLiteral("select klasa from klasy order by id")), (QStringList{"0a", "1a"}));
}

void TestTransaction::innerGuardWithoutCommitRollsBackTheWhole()
{
    DataModule &ndb = m_opened->ndb;
    const auto insertSubject = [&](const QString &name) {
        ndb.ZConnection1->execute(QStringLiteral("insert into slprzedmioty (nazwa) values (?)"), {name});
    };
    QString outerCommit;
    QString statementAfter;
    {
        Transaction outer(ndb.ZConnection1);
        insertSubject(QStringLiteral("Fizyka"));
        {
            Transaction inner(ndb.ZConnection1);
            insertSubject(QStringLiteral("Chemia"));
            // A nested guard's commit only joins the outer one; the count below is still 0.
            inner.commit(); // joins: nothing in the file yet
        }
        QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from slprzedmioty")), QStringList{"0"});
        {
            // An inner guard left without commit rolls back the whole transaction, Fizyka and
            // Chemia included.
            Transaction inner(ndb.ZConnection1);
            insertSubject(QStringLiteral("Biologia"));
        }
        // After that rollback, both the next statement and the outer commit fail while the outer
        // guard lives; errorOf keeps their messages, checked as non-empty below.
        statementAfter = errorOf([&] { insertSubject(QStringLiteral("Geografia")); });
        outerCommit = errorOf([&] { outer.commit(); });
    }
    QVERIFY(!statementAfter.isEmpty());
    QVERIFY(!outerCommit.isEmpty());
    QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from slprzedmioty")), QStringList{"0"});
    // The connection works on its own again.
    insertSubject(QStringLiteral("Historia"));
    QCOMPARE(stored(m_opened->db, QStringLiteral("select nazwa from slprzedmioty")), QStringList{"Historia"});
}

void TestTransaction::otherConnectionIsNotPartOfIt()
{
    DataModule &ndb = m_opened->ndb;
    ndb.tklasy->append();
    ndb.tklasy->setValue(QStringLiteral("KLASA"), QStringLiteral("1a"));
    ndb.tklasy->post();
    // A separate connection to the plan file, used to read what tgodz wrote.
    QSqlDatabase plan = m_opened->installation.connect(QStringLiteral("bazadyrplan.fdb"));
    {
        // The guard covers only ZConnection1. The delete is taken back, so one class is left,
        // while the tgodz post lands in the plan file and stays.
        Transaction transaction(ndb.ZConnection1);
        ndb.ZConnection1->execute(QStringLiteral("delete from klasy"));
        ndb.tgodz->append();
        ndb.tgodz->setValue(QStringLiteral("PON"), QStringLiteral("8:00"));
        ndb.tgodz->post();
    }
    QCOMPARE(stored(m_opened->db, QStringLiteral("select count(*) from klasy")), QStringList{"1"});
    QCOMPARE(stored(plan, QStringLiteral("select pon from godziny")), QStringList{"8:00"});
    // The dataset keeps the row it posted outside the transaction.
    QCOMPARE(ndb.tgodz->recordCount(), 1);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
