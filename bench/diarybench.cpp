// ferolin-diarybench: the diary over a large generated database (10,000 notes
// over three years, 300 employees, some renovations), against the bare
// queries of the same conditions: the marks of a month, a search from its
// last key typed to the notes listed (any pause the page takes included),
// and what start-up adds for the marks and "Najbliższe terminy".
//   ferolin-diarybench [--notes N] [--runs N]

#include "application.h"
#include "datamodule.h"
#include "dataset.h"
#include "diarypage.h"
#include "firebirdenv.h"
#include "installer.h"
#include "measure.h"
#include "notesearch.h"
#include "privatefiles.h"
#include "table.h"
#include "textfold.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <stdexcept>

using namespace Ferolin;
using namespace Ferolin::Bench;

namespace {

// Notes on days spread over three years before and after today, employees
// whose contracts end over the coming year, a few planned renovations.
void fillDiary(const QString &folder, int notes, int employees)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("fill"));
    db.setDatabaseName(folder + Setup::mainDatabaseFile);
    db.setUserName(QString::fromUtf16(Firebird::userName));
    db.setPassword(QString::fromUtf16(Firebird::password));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    const QStringList titles = {QStringLiteral("Rada pedagogiczna"), QStringLiteral("Wywiadówka"),
                                QStringLiteral("Spotkanie z dyrektorem wydziału"), QStringLiteral("Przegląd gaśnic"),
                                QStringLiteral("Zebranie z rodzicami klas czwartych"), QStringLiteral("Żółw w pracowni"),
                                QStringLiteral("Szkolenie BHP"), QStringLiteral("Wycieczka do Łodzi")};
    const QStringList texts = {QStringLiteral("Przygotować plan pracy i sprawozdanie za semestr."),
                               QStringLiteral("Zadzwonić do kuratorium w sprawie arkusza organizacyjnego."),
                               QStringLiteral("Sprawdzić dzienniki i zamówić podręczniki na przyszły rok."),
                               QStringLiteral("Zażółć gęślą jaźń — notatka z zebrania zespołu wychowawczego.")};
    QRandomGenerator random(2026);
    const QDate today = QDate::currentDate();
    db.transaction();
    QSqlQuery query(db);
    // With the search copy, as the program writes notes.
    query.prepare(QStringLiteral("insert into org (id, data, tytul, opis, do_szukania) values (?, ?, ?, ?, ?)"));
    for (int i = 1; i <= notes; ++i) {
        const QString title = titles.at(random.bounded(int(titles.size()))) + QStringLiteral(" %1").arg(i);
        const QString text = texts.at(random.bounded(int(texts.size())));
        query.addBindValue(i);
        query.addBindValue(today.addDays(random.bounded(-730, 365)));
        query.addBindValue(title);
        query.addBindValue(text);
        query.addBindValue(NoteSearch::foldedNote(title, text));
        exec(query);
    }
    query.prepare(QStringLiteral("insert into pracownicy (nazwisko, imie, zatrudnionydo) values (?, ?, ?)"));
    for (int i = 1; i <= employees; ++i) {
        query.addBindValue(QStringLiteral("Nowak %1").arg(i));
        query.addBindValue(QStringLiteral("Anna"));
        query.addBindValue(today.addDays(random.bounded(0, 365)));
        exec(query);
    }
    query.prepare(QStringLiteral("insert into remonty (obiekt, planowanytermin) values (?, ?)"));
    for (int i = 1; i <= 30; ++i) {
        query.addBindValue(QStringLiteral("Sala %1").arg(i));
        query.addBindValue(today.addDays(random.bounded(0, 120)));
        exec(query);
    }
    if (!db.commit())
        throw std::runtime_error(db.lastError().text().toStdString());
}

// What the user waits for: the search's last key typed into the field, to
// the notes found listed (the heading names them). Typing faster than the
// search, the text standing is what is searched, so one change of the text
// stands for the last key.
void searchAsTyped(DiaryPage &page, const QString &typed)
{
    auto *edit = page.findChild<QLineEdit *>(QStringLiteral("searchEdit"));
    const auto *heading = page.findChild<QLabel *>(QStringLiteral("AdvSmoothLabel36"));
    edit->setText(typed);
    const auto shown = [heading] {
        return heading->text().startsWith(QStringLiteral("Znalezione"))
               || heading->text().startsWith(QStringLiteral("Nie znaleziono"));
    };
    while (!shown())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Back to the day's notes, as an emptied field leaves them.
void clearSearch(DiaryPage &page)
{
    page.findChild<QLineEdit *>(QStringLiteral("searchEdit"))->clear();
    QCoreApplication::processEvents();
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Firebird::prepareEnvironment();
    QApplication qtApp(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption notesOption(QStringLiteral("notes"), QStringLiteral("Notes to generate."), QStringLiteral("n"),
                                   QStringLiteral("10000"));
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Timed runs per side."), QStringLiteral("n"),
                                  QStringLiteral("15"));
    parser.addOptions({notesOption, runsOption});
    parser.process(qtApp);
    const int notes = parser.value(notesOption).toInt();
    const int runs = parser.value(runsOption).toInt();

    try {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/ferolin-diarybench-XXXXXX"));
        const QString folder = dir.path() + QLatin1Char('/');
        Setup::createDatabases(folder);
        for (const QString &name : Setup::dataFolders)
            QDir(folder).mkpath(name);
        fillDiary(folder, notes, 300);
        {
            QSqlDatabase fill = QSqlDatabase::database(QStringLiteral("fill"));
            QSqlQuery(fill).exec(QStringLiteral("update ver set typ2 = 2"));
            fill.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        // As the installer leaves them: else the start stops on its notice
        // that it made them private.
        PrivateFiles::makeInstallationPrivate(folder, Setup::dataFolders);

        QElapsedTimer started;
        started.start();
        Application app(folder);
        app.start();
        const double startMs = double(started.nsecsElapsed()) / 1e6;
        DiaryPage &page = *app.diaryPage;
        auto *calendar = page.findChild<QCalendarWidget *>(QStringLiteral("MonthCalendar1"));
        const QSqlDatabase db = app.ndb->ZConnection1->sqlDatabase();

        Table table({QStringLiteral("case"), QStringLiteral("rows"), QStringLiteral("diary ms"),
                     QStringLiteral("bare ms"), QStringLiteral("ratio")});
        const auto addRow = [&](const QString &what, const QString &rows, const QList<Timing> &timings) {
            table.addRow({what, rows, ms(timings[0].medianMs), ms(timings[1].medianMs),
                          QString::number(timings[0].medianMs / timings[1].medianMs, 'f', 2)});
        };

        // a. The marks of a month.
        const QDate month = QDate::currentDate().addMonths(-6);
        calendar->setCurrentPage(month.year(), month.month());
        const QDate first(month.year(), month.month(), 1);
        const QString daysSql = QStringLiteral("select distinct data from org where data between ? and ?");
        const QVariantList monthRange{first, first.addDays(first.daysInMonth() - 1)};
        addRow(QStringLiteral("a. marks of a month"),
               QString::number(countRows(db, daysSql, monthRange)),
               compare(runs, {{[] {}, [&] { page.markDaysWithNotes(); }},
                              {[] {}, [&] { countRows(db, daysSql, monthRange); }}}));

        // b, c. A search from its last key to the notes listed: the notes
        // holding the words, newest first. The bare side binds the words as
        // the engine's search would (each folded, once per place in the
        // condition).
        const auto searchSql = [](int words) {
            QStringList conditions;
            for (int i = 0; i < words; ++i)
                conditions << NoteSearch::holdsWord(QStringLiteral("?"));
            return QStringLiteral("select * from org where ") + conditions.join(QStringLiteral(" and "))
                   + QStringLiteral("\norder by data desc, id desc");
        };
        const auto bound = [](const QStringList &words) {
            QVariantList values;
            for (const QString &word : words)
                values << foldedForSearch(word) << foldedForSearch(word) << foldedForSearch(word);
            return values;
        };
        Rows held;
        const auto addSearch = [&](const QString &what, const QString &typed) {
            const QStringList words = typed.split(QLatin1Char(' '));
            const QString sql = searchSql(int(words.size()));
            const QVariantList values = bound(words);
            addRow(what, QString::number(fetchRows(db, sql, values).size()),
                   compare(runs, {{[&] { clearSearch(page); }, [&] { searchAsTyped(page, typed); }},
                                  {[&] { held.clear(); }, [&] { held = fetchRows(db, sql, values); }}}));
        };
        addSearch(QStringLiteral("b. search \"rada plan\""), QStringLiteral("rada plan"));
        addSearch(QStringLiteral("c. search \"żółw\""), QStringLiteral("żółw"));

        // d. The same search after the memo changed a found note: that note
        // is read again before the search.
        DataSet *qorg = app.ndb->qorg;
        int written = 0;
        const auto writeNote = [&] {
            qorg->first();
            qorg->edit();
            qorg->setValue(QStringLiteral("OPIS"), QStringLiteral("Żółw zjadł sałatę %1").arg(++written));
            qorg->post();
        };
        {
            const QStringList words{QStringLiteral("żółw")};
            const QVariantList values = bound(words);
            const QString sql = searchSql(1);
            addRow(QStringLiteral("d. search \"żółw\" after a note was written"),
                   QString::number(fetchRows(db, sql, values).size()),
                   compare(runs, {{[&] { writeNote(); clearSearch(page); },
                                   [&] { searchAsTyped(page, QStringLiteral("żółw")); }},
                                  {[&] { held.clear(); }, [&] { held = fetchRows(db, sql, values); }}}));
        }

        // For reference, not a comparison: the former search, which folded
        // every note's title and text in the engine, as one bare query.
        const QString blind = QStringLiteral("replace(replace(%1, '\u0142', 'l'), '\u0141', 'L') collate unicode_ci_ai");
        const QString former = QStringLiteral("select * from org where (%1 containing ? or %2 containing ?)"
                                              "\norder by data desc, id desc")
                                   .arg(blind.arg(QStringLiteral("tytul")), blind.arg(QStringLiteral("opis")));
        const QVariantList zolw{QStringLiteral("zolw"), QStringLiteral("zolw")};
        const QVariantList foldedZolw = bound({QStringLiteral("żółw")});
        addRow(QStringLiteral("former search \"żółw\" (bare) vs now (bare)"),
               QString::number(fetchRows(db, former, zolw).size()),
               compare(runs, {{[&] { held.clear(); }, [&] { held = fetchRows(db, former, zolw); }},
                              {[&] { held.clear(); }, [&] { held = fetchRows(db, searchSql(1), foldedZolw); }}}));

        // e. What start-up adds beside the calendar, against the whole start.
        QElapsedTimer extra;
        extra.start();
        page.markDaysWithNotes();
        page.refreshDueItems();
        const double extraMs = double(extra.nsecsElapsed()) / 1e6;

        out() << notes << " notes, 300 employees, 30 renovations; " << runs << " runs, medians" << Qt::endl;
        table.print(out());
        out() << "start-up " << ms(startMs) << " ms, of which marks and \"Najbliższe terminy\" " << ms(extraMs)
              << " ms" << Qt::endl;
    } catch (const std::exception &error) {
        out() << "failed: " << error.what() << Qt::endl;
        return 1;
    }
    return 0;
}
