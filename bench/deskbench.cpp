// ferolin-deskbench: one scan at the lending desk over a large library
// (100,000 books held by the catalogue, 10,000 pupils): the number typed into
// "Numer inwentarzowy" and Enter, to the book lent, its loan committed, the
// line listed and the catalogue's row set as written; side by side with the
// bare lookup of the number, the bare two writes of a loan in one
// transaction, and the floor: the lookup and the two writes in one.
//   ferolin-deskbench [--books N] [--pupils N] [--runs N]

#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "dberror.h"
#include "deskpage.h"
#include "firebirdenv.h"
#include "installer.h"
#include "inventorynumbers.h"
#include "lendingdesk.h"
#include "loans.h"
#include "measure.h"
#include "sampledata.h"
#include "table.h"
#include "transaction.h"
#include "windows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

QString ms(double value)
{
    return QString::number(value, 'f', 2);
}

// What the desk needs of the program's windows: the database, with the
// catalogue's books held as the program holds them.
class DeskWindows : public Windows
{
public:
    explicit DeskWindows(const QString &folder)
        : m_folder(folder)
    {
        m_module.ZConnection1->setDatabase(folder + Setup::mainDatabaseFile);
        m_module.ZConnection1->connect();
        m_module.qksiazki->open();
        ndb = &m_module;
    }

    QString programFolder() const override { return m_folder; }

private:
    QString m_folder;
    DataModule m_module;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Firebird::prepareEnvironment();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures a scan at the lending desk over a large library."));
    parser.addHelpOption();
    const QCommandLineOption booksOption(QStringLiteral("books"), QStringLiteral("Books."), QStringLiteral("n"),
                                         QStringLiteral("100000"));
    const QCommandLineOption pupilsOption(QStringLiteral("pupils"), QStringLiteral("Pupils."), QStringLiteral("n"),
                                          QStringLiteral("10000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs."), QStringLiteral("n"),
                                        QStringLiteral("15"));
    parser.addOptions({booksOption, pupilsOption, runsOption});
    parser.process(app);

    try {
        QTemporaryDir scratch;
        const QString folder = QDir(scratch.path()).absolutePath() + QLatin1Char('/');
        Setup::createDatabases(folder);
        SampleSize size;
        size.books = parser.value(booksOption).toInt();
        size.pupils = parser.value(pupilsOption).toInt();
        const int runs = parser.value(runsOption).toInt();
        fillSampleData(folder + Setup::mainDatabaseFile, size);

        DeskWindows windows(folder);
        Connection &db = *windows.ndb->ZConnection1;
        QSqlDatabase bare = db.sqlDatabase();
        // Books on the shelf, from the middle of the catalogue, one for each run.
        QStringList numbers;
        QList<qint64> ids;
        {
            QSqlQuery query(bare);
            query.exec(QStringLiteral("select rid, nrinw from ksiazki where coalesce(wypoz, 0) = 0 order by rid"));
            QList<std::pair<qint64, QString>> onShelf;
            while (query.next())
                onShelf.append({query.value(0).toLongLong(), query.value(1).toString()});
            // The first half for the desk and the lookups, the second for the bare writes.
            for (int i = 0; i < 2 * (runs + 2); ++i) {
                const auto &[id, number] = onShelf.at(onShelf.size() / 2 + i * 97 % (onShelf.size() / 2));
                ids << id;
                numbers << number;
            }
        }
        Desk::Pupil pupil;
        {
            QSqlQuery query(bare);
            query.exec(QStringLiteral("select first 1 u.rid, u.nazwisko, k.klasa from uczniowie u "
                                      "join klasy k on k.id = u.idu order by u.rid"));
            query.next();
            pupil = {query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()};
        }

        DeskPage page(windows);
        page.resize(1280, 720);
        page.show();
        QCoreApplication::processEvents();
        page.pupilEdit()->setText(pupil.name);
        QLineEdit *number = page.numberEdit();
        const int half = int(numbers.size()) / 2;
        int scans = 0;
        int lookups = 0;
        int writes = 0;
        // Each run lends another book; the next run's reset undoes it.
        const auto undoLast = [&] {
            if (page.undoButton()->isEnabled())
                page.undoButton()->click();
        };
        const auto scan = [&] {
            number->setText(numbers.at(scans++ % half));
            QTest::keyClick(number, Qt::Key_Return);
        };
        const auto lookup = [&] {
            fetchRows(bare, QStringLiteral("select rid, nrinw, tytul, autor, wypoz, wypozyczyl from ksiazki where ")
                                + InventoryNumbers::storedKey + QStringLiteral(" = ?"),
                      {InventoryNumbers::key(numbers.at(lookups++ % half))});
        };
        // The number as stored, on no index: what the key's index saves.
        const auto plainLookup = [&] {
            fetchRows(bare, QStringLiteral("select rid, nrinw, tytul, autor, wypoz, wypozyczyl from ksiazki where nrinw = ?"),
                      {numbers.at(lookups++ % half)});
        };
        qint64 written = 0;
        // The loan's two writes, in the caller's transaction.
        const auto writeLoan = [&](qint64 book) {
            db.execute(QStringLiteral("update ksiazki set wypoz = 1, wypozyczyl = ? where rid = ?"), {pupil.name, book});
            db.execute(QStringLiteral("insert into wypozyczenia (idk, iducz, uczen, klasa, data_wyp, termin) "
                                      "values (?, ?, ?, ?, current_date, current_date + 14)"),
                       {book, pupil.id, pupil.name, pupil.classSymbol});
            written = book;
        };
        const auto twoWrites = [&] {
            const qint64 book = ids.at(half + writes++ % half);
            Transaction transaction(&db);
            writeLoan(book);
            transaction.commit();
        };
        const auto undoWrites = [&] {
            if (!written)
                return;
            Transaction transaction(&db);
            db.execute(QStringLiteral("delete from wypozyczenia where idk = ? and data_zwr is null"), {written});
            db.execute(QStringLiteral("update ksiazki set wypoz = 0, wypozyczyl = '' where rid = ?"), {written});
            transaction.commit();
            written = 0;
        };
        // What no desk can go below: the number looked up and the two writes, one transaction.
        const auto bareScan = [&] {
            const qint64 book = ids.at(half + writes++ % half);
            Transaction transaction(&db);
            fetchRows(bare, QStringLiteral("select rid, nrinw, tytul, autor, wypoz, wypozyczyl from ksiazki where ")
                                + InventoryNumbers::storedKey + QStringLiteral(" = ?"),
                      {InventoryNumbers::key(numbers.at(half + (writes - 1) % half))});
            writeLoan(book);
            transaction.commit();
        };
        const auto ourLookup = [&] { Desk::findBooks(db, numbers.at(lookups++ % half)); };
        // The desk's parts: its transaction alone (the lookup, the lending and
        // the pupil's count), the catalogue's row set as written, and what
        // reading that row again instead cost.
        std::unique_ptr<Desk::Lending> lent;
        const auto deskLend = [&] {
            Transaction transaction(&db);
            const QList<Desk::Book> found = Desk::findBooks(db, numbers.at(scans++ % half));
            lent = std::make_unique<Desk::Lending>(found.first(), pupil, QDate::currentDate(),
                                                   QDate::currentDate().addDays(14));
            if (!lent->perform(db))
                lent.reset();
            Loans::booksOutForPupil(db, pupil.id);
            transaction.commit();
        };
        const auto undoDeskLend = [&] {
            if (lent)
                std::exchange(lent, nullptr)->undo(db);
        };
        const auto reread = [&] { windows.ndb->qksiazki->rereadHeldRow(QStringLiteral("rid"), ids.at(lookups++ % half)); };
        // Set to what it holds, so that the catalogue stays as the file has it.
        const auto patch = [&] {
            const qint64 book = ids.at(lookups++ % half);
            windows.ndb->qksiazki->patchHeldRow(QStringLiteral("rid"), book, Loans::bookMarkValues(false));
        };

        const QList<Timing> timings = compare(runs, {{undoLast, scan},
                                                     {[] {}, ourLookup},
                                                     {[] {}, lookup},
                                                     {undoWrites, twoWrites},
                                                     {[] {}, plainLookup},
                                                     {undoDeskLend, deskLend},
                                                     {[] {}, patch},
                                                     {[] {}, reread},
                                                     {undoWrites, bareScan}});
        undoDeskLend();
        undoLast();
        undoWrites();
        const QString lastLine = page.actionList()->count() ? page.actionList()->item(0)->text() : QString();

        out() << size.books << " books held by the catalogue, " << size.pupils << " pupils; last line: " << lastLine
              << "\n\n";
        Table table({QStringLiteral("one scan at the desk"), QStringLiteral("median, ms"), QStringLiteral("fastest, ms"),
                     QStringLiteral("target")});
        table.addRow({QStringLiteral("number + Enter to the book lent (desk)"), ms(timings.at(0).medianMs),
                      ms(timings.at(0).minMs), QStringLiteral("<= 50")});
        table.addRow({QStringLiteral("the desk's lookup (spaces, leading zeros)"), ms(timings.at(1).medianMs),
                      ms(timings.at(1).minMs), QString()});
        table.addRow({QStringLiteral("bare lookup of the number's key (indexed)"), ms(timings.at(2).medianMs),
                      ms(timings.at(2).minMs), QString()});
        table.addRow({QStringLiteral("bare two writes, one transaction"), ms(timings.at(3).medianMs),
                      ms(timings.at(3).minMs), QString()});
        table.addRow({QStringLiteral("bare lookup of the number as stored (no index)"), ms(timings.at(4).medianMs),
                      ms(timings.at(4).minMs), QString()});
        table.addRow({QStringLiteral("  of which: lookup and lending, one transaction"), ms(timings.at(5).medianMs),
                      ms(timings.at(5).minMs), QString()});
        table.addRow({QStringLiteral("  of which: the catalogue's row set as written"), ms(timings.at(6).medianMs),
                      ms(timings.at(6).minMs), QString()});
        table.addRow({QStringLiteral("  (the catalogue's row read again instead)"), ms(timings.at(7).medianMs),
                      ms(timings.at(7).minMs), QString()});
        table.addRow({QStringLiteral("floor: bare lookup and two writes, one transaction"), ms(timings.at(8).medianMs),
                      ms(timings.at(8).minMs), QString()});
        table.print(out());
    } catch (const DbError &error) {
        out() << "failed: " << error.message() << "\n";
        return 1;
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
