// ferolin-startbare: the bare side of ferolin-startbench. A plain Qt program
// that opens both database files embedded, as the program does, and shows an
// empty main window maximized; its probe reports when the window first
// answers (startprobe.h). With --read-books it then reads the books on a
// thread of its own, through a connection of that thread's, in the
// catalogue's statement, keeping the rows as they come (QVariant lists), as
// the program reads its catalogue in the background; the probe tells when
// they are in ("books").
//   ferolin-startbare MAIN-DATABASE PLAN-DATABASE [--read-books]

#include "datamodule.h"
#include "firebirdenv.h"
#include "measure.h"
#include "startprobe.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

bool open(const QString &name, const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setDatabaseName(file);
    db.setUserName(QString::fromUtf16(Ferolin::Firebird::userName));
    db.setPassword(QString::fromUtf16(Ferolin::Firebird::password));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (db.open())
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(db.lastError().text()));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // The engine's lock folder, as the program prepares it.
    Ferolin::Firebird::prepareEnvironment();
    QApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    const bool readBooks = files.removeAll(QStringLiteral("--read-books")) > 0;
    if (files.size() != 2 || !open(QStringLiteral("main"), files.at(0)) || !open(QStringLiteral("plan"), files.at(1)))
        return 1;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ferolin"));
    if (const QScreen *screen = window.screen())
        window.resize(screen->availableGeometry().size());
    window.showMaximized();
    if (readBooks) {
        std::atomic_bool booksIn = false;
        Ferolin::Bench::Rows books;
        std::thread reader([&] {
            if (!open(QStringLiteral("books"), files.at(0)))
                std::abort();
            books = Ferolin::Bench::fetchRows(QSqlDatabase::database(QStringLiteral("books")),
                                              Ferolin::DataModule::catalogueStatement());
            booksIn = true;
        });
        Ferolin::StartProbe::watch(&window, {{QStringLiteral("books"), [&booksIn] { return bool(booksIn); }}});
        const int code = app.exec();
        reader.join();
        return code;
    }
    // Its stalls watched for a second after the first answer, as the
    // program's are while its background reads go on.
    Ferolin::StartProbe::watch(&window, {{QStringLiteral("idle"), [since = qint64(0)]() mutable {
                                               const qint64 now = Ferolin::StartProbe::monotonicNs();
                                               if (since == 0)
                                                   since = now;
                                               return now - since >= 1000000000;
                                           }}});
    return app.exec();
}
