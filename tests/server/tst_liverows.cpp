// The catalogue on two computers: a book changed, added or deleted on one is
// read again on the other by its row alone (the change log), the current
// book kept, a book being typed left alone, and the log's numbers followed
// through commits out of order and rollbacks.

#include "cataloguesearch.h"
#include "changenotifier.h"
#include "connection.h"
#include "roles.h"
#include "datamodule.h"
#include "privateserver.h"
#include "transaction.h"

#include <QSignalSpy>
#include <QTest>

using namespace Ferolin;

namespace {


// Another computer that writes with statements of its own.
struct OtherComputer
{
    Connection db{QStringLiteral("inny-komputer")};

    explicit OtherComputer(const ServerInstallation &installation)
    {
        const DatabaseLocation location = installation.location();
        db.setServer(location.host(), location.port(), installation.login().user, installation.login().password);
        db.setDatabase(location.mainDatabase());
        // The installation's login is its head: the school's rights come with the role.
        db.setRole(Roles::name(Role::Dyrektor));
        db.connect();
    }
    void add(const QString &title) { db.execute(QStringLiteral("insert into ksiazki (tytul) values (?)"), {title}); }
    void retitle(const QString &from, const QString &to)
    {
        db.execute(QStringLiteral("update ksiazki set tytul = ? where tytul = ?"), {to, from});
    }
    void remove(const QString &title) { db.execute(QStringLiteral("delete from ksiazki where tytul = ?"), {title}); }
};

// One computer with its catalogue held in title order, as the library page
// holds it.
struct Head
{
    std::unique_ptr<DataModule> module;
    DataSet *books;
    CatalogueSearch search;
    QSignalSpy readByRows;
    QSignalSpy readAgain;

    explicit Head(const ServerInstallation &installation)
        : module(openedDataModule(installation))
        , books(module->qksiazki)
        , search(books)
        , readByRows(module->changeNotifier(), &ChangeNotifier::rowsRefreshed)
        , readAgain(module->changeNotifier(), &ChangeNotifier::dataSetRefreshed)
    {
    }
    ChangeNotifier *notifier() const { return module->changeNotifier(); }
    QStringList titles() const
    {
        QStringList shown;
        for (int row = 0; row < books->recordCount(); ++row)
            shown << books->valueAt(row, books->columnIndex(QStringLiteral("TYTUL"))).toString();
        return shown;
    }
    QString current() const { return books->value(QStringLiteral("TYTUL")).toString(); }
    // How often the books were read again, and how often whole.
    int booksRead(const QSignalSpy &spy) const
    {
        int reads = 0;
        for (const QList<QVariant> &arguments : spy)
            reads += arguments.at(0).value<DataSet *>() == books ? 1 : 0;
        return reads;
    }
    int readWhole() const { return booksRead(readAgain) - booksRead(readByRows); }
};

// A school with two other computers writing and the head's catalogue
// holding the books given, once they are in.
struct School
{
    ServerInstallation installation;
    OtherComputer secretary{installation};
    OtherComputer librarian{installation};
    Head head{installation};

    explicit School(const QStringList &titles = {})
    {
        for (const QString &title : titles)
            secretary.add(title);
    }
};

} // namespace

class TestLiveRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changedAddedDeletedBooksByRow();
    void lowerNumberCommittedLaterIsRead();
    void rolledBackChangeIsNoLongerAwaited();
    void bookBeingEditedIsLeftAlone();
    void typedTitleSearchShowsTheNewTitle();
    void manyChangesAreReadWhole();
};

void TestLiveRows::changedAddedDeletedBooksByRow()
{
    School school({"Lalka", "Potop", "Quo vadis"});
    OtherComputer &secretary = school.secretary;
    Head &head = school.head;
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Lalka", "Potop", "Quo vadis"}), liveChangeWait);
    QVERIFY(head.booksRead(head.readByRows) >= 1);

    head.books->locate(QStringLiteral("TYTUL"), QStringLiteral("Potop"));
    QSignalSpy moved(head.books, &DataSet::currentRowMoved);
    // Retitled, the book goes to its place in title order.
    secretary.retitle(QStringLiteral("Lalka"), QStringLiteral("Zemsta"));
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Potop", "Quo vadis", "Zemsta"}), liveChangeWait);
    QCOMPARE(head.current(), QStringLiteral("Potop"));
    secretary.add(QStringLiteral("Antek"));
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Antek", "Potop", "Quo vadis", "Zemsta"}), liveChangeWait);
    QCOMPARE(head.current(), QStringLiteral("Potop"));
    QCOMPARE(head.books->currentRow(), 1);
    // Another row, the same book: a listener that reloads on a move stays.
    QCOMPARE(moved.count(), 0);

    // The current book deleted: the one in its place is current.
    secretary.remove(QStringLiteral("Potop"));
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Antek", "Quo vadis", "Zemsta"}), liveChangeWait);
    QCOMPARE(head.current(), QStringLiteral("Quo vadis"));
    QCOMPARE(head.readWhole(), 0);

    // This computer's own change comes back through the log: read again, it
    // holds what it held.
    head.books->locate(QStringLiteral("TYTUL"), QStringLiteral("Zemsta"));
    head.books->edit();
    head.books->setValue(QStringLiteral("AUTOR"), QStringLiteral("Fredro"));
    head.books->post();
    const int reads = head.booksRead(head.readByRows);
    QTRY_VERIFY_WITH_TIMEOUT(head.booksRead(head.readByRows) > reads, liveChangeWait);
    QCOMPARE(head.titles(), (QStringList{"Antek", "Quo vadis", "Zemsta"}));
    QCOMPARE(head.current(), QStringLiteral("Zemsta"));
    QCOMPARE(head.books->value(QStringLiteral("AUTOR")).toString(), QStringLiteral("Fredro"));
    QCOMPARE(head.readWhole(), 0);
}

// The log's numbers are drawn outside transactions: a change numbered lower
// may commit after a higher one was read.
void TestLiveRows::lowerNumberCommittedLaterIsRead()
{
    School school({"Lalka", "Potop"});
    OtherComputer &secretary = school.secretary;
    OtherComputer &librarian = school.librarian;
    Head &head = school.head;
    QTRY_COMPARE_WITH_TIMEOUT(head.books->recordCount(), 2, liveChangeWait);

    {
        Transaction slow(&secretary.db);
        secretary.retitle(QStringLiteral("Lalka"), QStringLiteral("Lalka (1)"));
        librarian.retitle(QStringLiteral("Potop"), QStringLiteral("Potop (2)"));
        QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Lalka", "Potop (2)"}), liveChangeWait);
        QVERIFY(head.notifier()->openGaps() > 0);
        slow.commit();
    }
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Lalka (1)", "Potop (2)"}), liveChangeWait);
    QCOMPARE(head.notifier()->openGaps(), 0);
    QCOMPARE(head.readWhole(), 0);
}

void TestLiveRows::rolledBackChangeIsNoLongerAwaited()
{
    School school({"Lalka", "Potop"});
    OtherComputer &secretary = school.secretary;
    OtherComputer &librarian = school.librarian;
    Head &head = school.head;
    // The gap is awaited while the secretary's transaction is open, however
    // long a busy machine takes to get the librarian's change here.
    head.notifier()->setGapTimeout(3600 * 1000);
    QTRY_COMPARE_WITH_TIMEOUT(head.books->recordCount(), 2, liveChangeWait);

    {
        Transaction dropped(&secretary.db);
        secretary.retitle(QStringLiteral("Lalka"), QStringLiteral("Lalka (porzucona)"));
        librarian.retitle(QStringLiteral("Potop"), QStringLiteral("Potop (2)"));
        QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Lalka", "Potop (2)"}), liveChangeWait);
        QVERIFY(head.notifier()->openGaps() > 0);
    }
    // No event comes for a rollback: the wait ends by itself, once its time
    // is over (shortened now, for the test).
    head.notifier()->setGapTimeout(300);
    QTRY_COMPARE_WITH_TIMEOUT(head.notifier()->openGaps(), 0, liveChangeWait);
    QCOMPARE(head.titles(), (QStringList{"Lalka", "Potop (2)"}));
    // And the log is followed on.
    secretary.retitle(QStringLiteral("Lalka"), QStringLiteral("Lalka (3)"));
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Lalka (3)", "Potop (2)"}), liveChangeWait);
    QCOMPARE(head.readWhole(), 0);
}

void TestLiveRows::bookBeingEditedIsLeftAlone()
{
    School school({"Lalka", "Potop"});
    OtherComputer &secretary = school.secretary;
    Head &head = school.head;
    QTRY_COMPARE_WITH_TIMEOUT(head.books->recordCount(), 2, liveChangeWait);

    head.books->locate(QStringLiteral("TYTUL"), QStringLiteral("Potop"));
    head.books->edit();
    head.books->setValue(QStringLiteral("AUTOR"), QStringLiteral("Sienkiewicz"));
    // The rest of the catalogue follows the other computer; the book being
    // typed stays as it was read, with what was typed.
    secretary.retitle(QStringLiteral("Lalka"), QStringLiteral("Emancypantki"));
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), (QStringList{"Emancypantki", "Potop"}), liveChangeWait);
    QCOMPARE(head.books->state(), DataSet::State::Edit);
    QCOMPARE(head.current(), QStringLiteral("Potop"));
    QCOMPARE(head.books->value(QStringLiteral("AUTOR")).toString(), QStringLiteral("Sienkiewicz"));
    QVERIFY(!head.notifier()->isStale(head.books));

    // Posted, the book keeps what was typed.
    head.books->post();
    QCOMPARE(head.titles(), (QStringList{"Emancypantki", "Potop"}));
    QCOMPARE(head.current(), QStringLiteral("Potop"));
    QCOMPARE(head.books->value(QStringLiteral("AUTOR")).toString(), QStringLiteral("Sienkiewicz"));
    QCOMPARE(head.readWhole(), 0);
}

void TestLiveRows::typedTitleSearchShowsTheNewTitle()
{
    School school({"Lalka", "Potop"});
    OtherComputer &secretary = school.secretary;
    Head &head = school.head;
    QTRY_COMPARE_WITH_TIMEOUT(head.books->recordCount(), 2, liveChangeWait);

    head.search.titleTyped(QStringLiteral("zemst"));
    QTRY_VERIFY(!head.search.isTitleSearchPending());
    QCOMPARE(head.titles(), QStringList{});
    secretary.retitle(QStringLiteral("Lalka"), QStringLiteral("Zemsta"));
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), QStringList{"Zemsta"}, liveChangeWait);
    secretary.retitle(QStringLiteral("Zemsta"), QStringLiteral("Lalka"));
    QTRY_COMPARE_WITH_TIMEOUT(head.titles(), QStringList{}, liveChangeWait);
    QCOMPARE(head.readWhole(), 0);
}

// The school's whole stock entered at once: one statement reads it faster
// than thousands of keys.
void TestLiveRows::manyChangesAreReadWhole()
{
    School school;
    OtherComputer &secretary = school.secretary;
    Head &head = school.head;
    const int books = ChangeNotifier::mostRowsReadAgain + 1;
    secretary.db.execute(QStringLiteral("insert into ksiazki (tytul) select 'Książka' from rdb$fields a "
                                        "cross join rdb$relations b rows %1")
                             .arg(books));
    QTRY_COMPARE_WITH_TIMEOUT(head.books->recordCount(), books, liveChangeWait * 4);
    QCOMPARE(head.readWhole(), 1);
    QCOMPARE(head.booksRead(head.readByRows), 0);

    // A few afterwards are read by row again.
    secretary.add(QStringLiteral("Lalka"));
    QTRY_COMPARE_WITH_TIMEOUT(head.books->recordCount(), books + 1, liveChangeWait);
    QCOMPARE(head.readWhole(), 1);
}

QTEST_GUILESS_MAIN(TestLiveRows)
#include "tst_liverows.moc"
