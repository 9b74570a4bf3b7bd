// ferolin-loanbench: the register of loans over a large generated library
// (100,000 books, 10,000 pupils, 200,000 loans of which the books now out are
// open), against the bare queries of the same conditions: the overdue list,
// the open loans of one class, a pupil's history, a book's history; and how
// long lending and returning hold their one transaction.
//   ferolin-loanbench [--books N] [--loans N] [--runs N] [--folder DIR]
// With --folder the generated data go into that installation (made by
// ferolin-setup) and stay there, for looking at the pages.

#include "connection.h"
#include "datamodule.h"
#include "dberror.h"
#include "firebirdenv.h"
#include "installer.h"
#include "loans.h"
#include "loanspage.h"
#include "measure.h"
#include "sampledata.h"
#include "table.h"
#include "transaction.h"
#include "windows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

struct Pupil
{
    qint64 id;
    QString name;
    QString classSymbol;
};

// Loans spread over three school years before today: each book lent now and
// then, returned after one to five weeks; the books out now (one in twelve)
// have an open loan from the last two months, so that about half of them are
// overdue. The books' own columns agree with the open loans.
void fillLoans(Connection &connection, int loans, const QDate &today)
{
    QSqlDatabase db = connection.sqlDatabase();
    QList<Pupil> pupils;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select u.rid, u.nazwisko, k.klasa from uczniowie u join klasy k on k.id = u.idu")))
            throw std::runtime_error(query.lastError().text().toStdString());
        while (query.next())
            pupils.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()});
    }
    QList<qint64> books;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select rid from ksiazki")))
            throw std::runtime_error(query.lastError().text().toStdString());
        while (query.next())
            books.append(query.value(0).toLongLong());
    }
    QRandomGenerator random(20261212);
    auto pick = [&](int count) { return int(random.bounded(count)); };

    if (!db.transaction())
        throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin, data_zwr) "
                                  "values (?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery lend(db);
    lend.prepare(QStringLiteral("update ksiazki set wypoz = ?, wypozyczyl = ? where rid = ?"));
    const int out = std::min(int(books.size()) / 12, loans);
    for (int i = 0; i < loans; ++i) {
        const Pupil &pupil = pupils.at(pick(int(pupils.size())));
        const bool open = i < out;
        const qint64 book = open ? books.at(i * 12 % books.size()) : books.at(pick(int(books.size())));
        const QDate lent = open ? today.addDays(-pick(60)) : today.addDays(-61 - pick(3 * 365));
        const QDate due = lent.addDays(14);
        insert.bindValue(0, book);
        insert.bindValue(1, pupil.id);
        insert.bindValue(2, pupil.name);
        insert.bindValue(3, pupil.classSymbol);
        insert.bindValue(4, lent);
        insert.bindValue(5, due);
        insert.bindValue(6, open ? QVariant() : QVariant(lent.addDays(7 + pick(28))));
        exec(insert);
        if (open) {
            lend.bindValue(0, 1);
            lend.bindValue(1, pupil.name);
            lend.bindValue(2, book);
            exec(lend);
        }
    }
    QSqlQuery clear(db);
    // The sample's own lent marks have no loans: they are taken back.
    if (!clear.exec(QStringLiteral("update ksiazki k set wypoz = 0, wypozyczyl = '' where wypoz = 1 and not exists "
                                   "(select 1 from wypozyczenia w where w.idk = k.rid and w.data_zwr is null)")))
        throw std::runtime_error(clear.lastError().text().toStdString());
    if (!db.commit())
        throw std::runtime_error(db.lastError().text().toStdString());
}

QString ms(double value)
{
    return QString::number(value, 'f', 2);
}

QString mb(qint64 kb)
{
    return QString::number(double(kb) / 1024, 'f', 1);
}

// What the loans page needs of the program's windows: the database alone.
class PageWindows : public Windows
{
public:
    explicit PageWindows(const QString &folder)
        : m_folder(folder)
    {
        m_module.ZConnection1->setDatabase(folder + Setup::mainDatabaseFile);
        m_module.ZConnection1->connect();
        ndb = &m_module;
    }

    QString programFolder() const override { return m_folder; }

private:
    QString m_folder;
    DataModule m_module;
};

// The page "Wypożyczenia" opened as the user opens it, every class, every
// loan: shown, which reads the open loans on its worker (the class list taken
// from them); then the list filled and painted, all events handled.
std::unique_ptr<LoansPage> openPage(Windows &windows)
{
    auto page = std::make_unique<LoansPage>(windows);
    page->resize(1280, 720);
    page->show();
    QCoreApplication::processEvents();
    while (page->isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    page->loanView()->viewport()->repaint();
    QCoreApplication::processEvents();
    return page;
}

// The page's read, kept as bare rows: every open loan with its book and the
// pupil's class now (the page takes its class list from them).
struct BareLoans
{
    Rows loans;
};

// ordered: in the list's order by the engine, as the page read them before
// it sorted the rows it holds; otherwise as the page reads them now.
BareLoans readBareLoans(QSqlDatabase db, bool ordered = true)
{
    const QString currentClass = QStringLiteral("(case when u.rid is null then w.klasa when u.absolwent_rok is not null "
                                                "then '%1' || u.absolwent_rok else kl.klasa end)")
                                     .arg(Loans::leaverClassPrefix);
    BareLoans rows;
    rows.loans = fetchRows(db, QStringLiteral("select w.id, w.idk, w.iducz, w.uczen, w.klasa, ") + currentClass
                                   + QStringLiteral(", w.data_wyp, w.termin, w.data_zwr, k.rid, k.nrinw, k.tytul, "
                                                    "k.autor, w.nrinw, w.tytul, w.autor, u.absolwent_rok "
                                                    "from wypozyczenia w left join ksiazki k on k.rid = w.idk "
                                                    "left join uczniowie u on u.rid = w.iducz "
                                                    "left join klasy kl on kl.id = u.idu where w.data_zwr is null ")
                                   + (ordered ? QStringLiteral("order by w.termin nulls last, w.uczen, k.tytul, w.id")
                                              : QString()));
    return rows;
}

// The resident memory after handing freed heap back, in KiB.
qint64 settledMemoryKb()
{
    QCoreApplication::processEvents();
    restartPeak();
    return residentMemory().currentKb;
}

// The window pinged while the page opens (Heartbeat): the longest stall until
// its list is filled and painted, against the floor (the window idle for as
// long) and against the same rows read on the window's thread (the bare
// query: what opening the page stalled when it read there).
void comparePageStalls(const QString &folder, QSqlDatabase db, int runs)
{
    PageWindows windows(folder);
    QObject receiver;
    Heartbeat heartbeat(&receiver);
    QList<double> filled, pageStall, floor, bareStall;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        heartbeat.restart();
        std::unique_ptr<LoansPage> page = openPage(windows);
        filled << clock.nsecsElapsed() / 1e6;
        pageStall << heartbeat.longestMs();
        page.reset();
        floor << idleStallMs(heartbeat, int(filled.last()));
        heartbeat.restart();
        readBareLoans(db);
        QCoreApplication::processEvents();
        bareStall << heartbeat.longestMs();
    }
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    const auto longest = [](const QList<double> &values) { return *std::max_element(values.cbegin(), values.cend()); };
    Table table({QStringLiteral("\"Wypożyczenia\" opened, window pinged"), QStringLiteral("page"),
                 QStringLiteral("floor (idle)"), QStringLiteral("rows read on the window's thread"),
                 QStringLiteral("target")});
    table.addRow({QStringLiteral("to the list filled and painted, ms (median)"), ms(median(filled)), QString(),
                  QString(), QString()});
    table.addRow({QStringLiteral("longest stall, ms (worst of %1)").arg(runs), ms(longest(pageStall)),
                  ms(longest(floor)), ms(longest(bareStall)), QStringLiteral("<= 100")});
    out() << "\n";
    table.print(out());
}

// The loans page opened against its bare query: time, and the
// resident memory each adds while its rows are held.
void comparePageOpening(const QString &folder, QSqlDatabase db, int runs)
{
    PageWindows windows(folder);
    std::unique_ptr<LoansPage> page;
    BareLoans bare;
    const QList<Timing> timings =
        compare(runs, {{[&] { page.reset(); }, [&] { page = openPage(windows); }},
                       {[&] { bare = {}; }, [&] { bare = readBareLoans(db); }},
                       {[&] { bare = {}; }, [&] { bare = readBareLoans(db, false); }}});
    const int rows = int(page->shownLoans().size());
    page.reset();
    bare = {};

    const qint64 beforeBare = settledMemoryKb();
    bare = readBareLoans(db);
    const qint64 bareKb = settledMemoryKb() - beforeBare;
    bare = {};
    const qint64 beforePage = settledMemoryKb();
    page = openPage(windows);
    const qint64 pageKb = settledMemoryKb() - beforePage;
    page.reset();

    Table table({QStringLiteral("\"Wypożyczenia\" opened"), QStringLiteral("rows"), QStringLiteral("page"),
                 QStringLiteral("bare query"), QStringLiteral("ratio"), QStringLiteral("target")});
    table.addRow({QStringLiteral("time, ms (shown, list filled, laid out)"), QString::number(rows),
                  ms(timings.at(0).medianMs), ms(timings.at(1).medianMs),
                  QString::number(timings.at(0).medianMs / std::max(0.001, timings.at(1).medianMs), 'f', 2),
                  QStringLiteral("<= 1.10")});
    table.addRow({QStringLiteral("  against the bare query unordered"), QString::number(rows),
                  ms(timings.at(0).medianMs), ms(timings.at(2).medianMs),
                  QString::number(timings.at(0).medianMs / std::max(0.001, timings.at(2).medianMs), 'f', 2),
                  QString()});
    table.addRow({QStringLiteral("resident memory added, MB (rows held)"), QString::number(rows), mb(pageKb),
                  mb(bareKb), QString::number(double(pageKb) / std::max<qint64>(1, bareKb), 'f', 2),
                  QStringLiteral("<= 2.00")});
    out() << "\n";
    table.print(out());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Firebird::prepareEnvironment();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the loan register over a large library."));
    parser.addHelpOption();
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books."), QStringLiteral("n"),
                                         QStringLiteral("100000"));
    const QCommandLineOption pupilsOption(QStringLiteral("pupils"), QStringLiteral("Pupils."), QStringLiteral("n"),
                                          QStringLiteral("10000"));
    const QCommandLineOption classesOption(QStringLiteral("classes"), QStringLiteral("Classes."), QStringLiteral("n"),
                                           QStringLiteral("300"));
    const QCommandLineOption loansOption(QStringLiteral("loans"), QStringLiteral("Loans."), QStringLiteral("n"),
                                         QStringLiteral("200000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs."), QStringLiteral("n"),
                                        QStringLiteral("7"));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
                                          QStringLiteral("An installation to fill and keep, instead of a scratch one."),
                                          QStringLiteral("dir"));
    parser.addOptions({booksOption, pupilsOption, classesOption, loansOption, runsOption, folderOption});
    parser.process(app);

    try {
        QTemporaryDir scratch;
        QString folder = parser.value(folderOption);
        if (folder.isEmpty()) {
            folder = scratch.path();
            Setup::createDatabases(folder);
        }
        folder = QDir(folder).absolutePath() + QLatin1Char('/');
        SampleSize size;
        size.books = parser.value(booksOption).toInt();
        size.pupils = parser.value(pupilsOption).toInt();
        size.classes = parser.value(classesOption).toInt();
        const int loanCount = parser.value(loansOption).toInt();
        const int runs = parser.value(runsOption).toInt();
        const QDate today = QDate::currentDate();

        QElapsedTimer timer;
        timer.start();
        fillSampleData(folder + Setup::mainDatabaseFile, size);
        Connection connection(QStringLiteral("bench"));
        connection.setDatabase(folder + Setup::mainDatabaseFile);
        connection.connect();
        fillLoans(connection, loanCount, today);
        out() << "filled " << size.books << " books, " << size.pupils << " pupils, " << loanCount << " loans in "
              << timer.elapsed() / 1000 << " s\n\n";
        if (!parser.value(folderOption).isEmpty())
            return 0;

        QSqlDatabase db = connection.sqlDatabase();
        // What the register reads: each loan with its book, the book's own
        // columns kept for a deleted one, and the pupil's class now (a
        // leaver's year) through the pupil and the class.
        const QString classNow = QStringLiteral("(case when u.rid is null then w.klasa when u.absolwent_rok is not null "
                                                "then '%1' || u.absolwent_rok else kl.klasa end)")
                                     .arg(Loans::leaverClassPrefix);
        const QString columns = QStringLiteral(
            "select w.id, w.idk, w.iducz, w.uczen, w.klasa, %1, w.data_wyp, w.termin, w.data_zwr, "
            "k.rid, k.nrinw, k.tytul, k.autor, w.nrinw, w.tytul, w.autor, u.absolwent_rok "
            "from wypozyczenia w left join ksiazki k on k.rid = w.idk "
            "left join uczniowie u on u.rid = w.iducz left join klasy kl on kl.id = u.idu ").arg(classNow);
        const QString openOrder = QStringLiteral(" order by w.termin nulls last, w.uczen, k.tytul, w.id");
        const QString historyOrder = QStringLiteral(" order by w.data_wyp desc nulls last, w.id desc");

        // Pupils and books with a history to read, and the class with most books out.
        QList<qint64> pupilIds;
        QList<qint64> bookIds;
        QString busiestClass;
        {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select first 50 iducz from wypozyczenia group by iducz order by count(*) desc"));
            while (query.next())
                pupilIds << query.value(0).toLongLong();
            query.exec(QStringLiteral("select first 50 idk from wypozyczenia group by idk order by count(*) desc"));
            while (query.next())
                bookIds << query.value(0).toLongLong();
            query.exec(QStringLiteral("select first 1 klasa from wypozyczenia where data_zwr is null group by klasa "
                                      "order by count(*) desc"));
            if (query.next())
                busiestClass = query.value(0).toString();
        }

        struct Case
        {
            QString what;
            int rows;
            Side ours;
            Side bare;
        };
        QList<Case> cases;
        int overdueRows = int(Loans::openLoans(connection, {}, today).size());
        cases.append({QStringLiteral("overdue list (Tylko przeterminowane)"), overdueRows,
                      {[] {}, [&] { Loans::openLoans(connection, {}, today); }},
                      {[] {}, [&] {
                           fetchRows(db, columns + QStringLiteral("where w.data_zwr is null and w.termin < ?") + openOrder,
                                     {today});
                       }}});
        const int openRows = int(Loans::openLoans(connection).size());
        cases.append({QStringLiteral("all open loans"), openRows, {[] {}, [&] { Loans::openLoans(connection); }},
                      {[] {}, [&] { fetchRows(db, columns + QStringLiteral("where w.data_zwr is null") + openOrder); }}});
        const int classRows = int(Loans::openLoans(connection, busiestClass).size());
        cases.append({QStringLiteral("open loans of one class"), classRows,
                      {[] {}, [&] { Loans::openLoans(connection, busiestClass); }},
                      {[] {}, [&] {
                           fetchRows(db, columns + QStringLiteral("where w.data_zwr is null and ") + classNow + QStringLiteral(" = ?") + openOrder,
                                     {busiestClass});
                       }}});
        int historyRows = 0;
        for (qint64 id : std::as_const(pupilIds))
            historyRows += int(Loans::pupilHistory(connection, id).size());
        cases.append({QStringLiteral("pupil history x%1").arg(pupilIds.size()), historyRows,
                      {[] {}, [&] {
                           for (qint64 id : std::as_const(pupilIds))
                               Loans::pupilHistory(connection, id);
                       }},
                      {[] {}, [&] {
                           for (qint64 id : std::as_const(pupilIds))
                               fetchRows(db, columns + QStringLiteral("where w.iducz = ?") + historyOrder, {id});
                       }}});
        int bookRows = 0;
        for (qint64 id : std::as_const(bookIds))
            bookRows += int(Loans::bookHistory(connection, id).size());
        cases.append({QStringLiteral("book history x%1").arg(bookIds.size()), bookRows,
                      {[] {}, [&] {
                           for (qint64 id : std::as_const(bookIds))
                               Loans::bookHistory(connection, id);
                       }},
                      {[] {}, [&] {
                           for (qint64 id : std::as_const(bookIds))
                               fetchRows(db, columns + QStringLiteral("where w.idk = ?") + historyOrder, {id});
                       }}});

        Table table({QStringLiteral("case"), QStringLiteral("rows"), QStringLiteral("register, ms"),
                     QStringLiteral("bare query, ms"), QStringLiteral("ratio"), QStringLiteral("target")});
        for (const Case &c : std::as_const(cases)) {
            const QList<Timing> timings = compare(runs, {c.ours, c.bare});
            const double ratio = timings.at(0).medianMs / std::max(0.001, timings.at(1).medianMs);
            table.addRow({c.what, QString::number(c.rows), ms(timings.at(0).medianMs), ms(timings.at(1).medianMs),
                          QString::number(ratio, 'f', 2), QStringLiteral("<= 1.30")});
        }
        table.print(out());

        // Lending and returning as the program does them: the book's columns
        // and the register in one transaction, each committed.
        QList<double> lendMs;
        QList<double> returnMs;
        const Pupil pupil{pupilIds.first(), QStringLiteral("Kowalska Anna"), busiestClass};
        for (int run = 0; run < runs * 5; ++run) {
            const qint64 book = bookIds.at(run % bookIds.size());
            QElapsedTimer step;
            step.start();
            {
                Transaction transaction(&connection);
                connection.execute(QStringLiteral("update ksiazki set wypoz = 1, wypozyczyl = ? where rid = ?"),
                                   {pupil.name, book});
                Loans::closeOpenLoans(connection, book, today);
                Loans::openLoan(connection, book, pupil.id, pupil.name, pupil.classSymbol, today, today.addDays(14));
                transaction.commit();
            }
            lendMs << step.nsecsElapsed() / 1e6;
            step.restart();
            {
                Transaction transaction(&connection);
                connection.execute(QStringLiteral("update ksiazki set wypoz = 0, wypozyczyl = '' where rid = ?"), {book});
                Loans::closeOpenLoans(connection, book, today);
                transaction.commit();
            }
            returnMs << step.nsecsElapsed() / 1e6;
        }
        std::sort(lendMs.begin(), lendMs.end());
        std::sort(returnMs.begin(), returnMs.end());
        out() << "\nlend, one transaction: median " << ms(lendMs.at(lendMs.size() / 2)) << " ms, worst "
              << ms(lendMs.last()) << " ms\n";
        out() << "return, one transaction: median " << ms(returnMs.at(returnMs.size() / 2)) << " ms, worst "
              << ms(returnMs.last()) << " ms\n";

        comparePageOpening(folder, db, runs);
        comparePageStalls(folder, db, runs);
    } catch (const DbError &error) {
        out() << "failed: " << error.message() << "\n";
        return 1;
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
