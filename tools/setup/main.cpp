// ferolin-setup FOLDER: lays out a new, empty installation of Ferolin.

#include "dberror.h"
#include "firebirdenv.h"
#include "installer.h"
#include "privatefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // An installation holds personal data: private whatever the umask.
    Ferolin::PrivateFiles::restrictNewFiles();
    Ferolin::Firebird::restartWithUtf8FileNames(argv);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        err << "Użycie: ferolin-setup FOLDER\n"
               "Tworzy w folderze FOLDER nową instalację programu Ferolin: puste bazy danych,\n"
               "foldery plany, dokumenty i moje dokumenty, program i jego pomoc.\n";
        return 2;
    }

    try {
        const QStringList made = Ferolin::Setup::install(args.first(), QCoreApplication::applicationDirPath());
        out << "Utworzono nową instalację Ferolin w " << QDir::toNativeSeparators(QDir(args.first()).absolutePath())
            << ":\n";
        for (const QString &path : made)
            out << "  " << QDir::toNativeSeparators(path) << '\n';
        return 0;
    } catch (const Ferolin::DbError &e) {
        err << "ferolin-setup: " << e.message() << '\n';
    } catch (const std::exception &e) {
        err << "ferolin-setup: " << QString::fromUtf8(e.what()) << '\n';
    }
    return 1;
}
