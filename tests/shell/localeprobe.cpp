// Prints, one "key<TAB>text" line each, what the program's own widgets and
// Qt's dialogs show once the program has set up its language, for
// tst_locale to run under several system locales. With --english-default a
// non-Polish default locale is set before that setup.

#include "dataedits.h"
#include "dateformat.h"
#include "filedialogs.h"
#include "gridfile.h"
#include "look.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace Ferolin;

namespace {

QTextStream out(stdout);

void put(const char *key, const QString &text)
{
    out << key << '\t' << text << '\n';
}

// The month shown and the first and last day names of a calendar on
// December 2026.
void putCalendar(const char *prefix, QCalendarWidget *calendar)
{
    calendar->setCurrentPage(2026, 12);
    const auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    const auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    const QByteArray key(prefix);
    put(key + "Month", month ? month->text() : QString());
    put(key + "FirstDay", days ? days->model()->data(days->model()->index(0, 0)).toString() : QString());
    put(key + "LastDay", days ? days->model()->data(days->model()->index(0, 6)).toString() : QString());
}

void putFileDialog()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("plan.pdf")));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(1500, 'x'));
    file.flush();
    file.setFileTime(QDateTime(QDate(2026, 10, 1), QTime(8, 5)), QFileDevice::FileModificationTime);
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Zapisz jako PDF"), folder.path());
    prepareFileDialog(dialog);
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    dialog.show();
    // The model lists the folder from a thread of its own and fills in each
    // row's size and date after its name, later on a busy machine: wait for
    // the file's row with its date.
    const QAbstractItemModel *shown = view->model();
    QPersistentModelIndex row;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        for (int i = 0; !row.isValid() && i < shown->rowCount(view->rootIndex()); ++i) {
            const QModelIndex name = shown->index(i, 0, view->rootIndex());
            if (name.data().toString() == QLatin1String("plan.pdf"))
                row = name;
        }
        if (row.isValid() && !QModelIndex(row).siblingAtColumn(3).data().toString().isEmpty())
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    put("fileDialogNative", dialog.testOption(QFileDialog::DontUseNativeDialog)
                                    && QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs)
                                ? QStringLiteral("no")
                                : QStringLiteral("maybe"));
    put("fileDialogSize", QModelIndex(row).siblingAtColumn(1).data().toString());
    put("fileDialogDate", QModelIndex(row).siblingAtColumn(3).data().toString());
    put("fileDialogSizeHeading", shown->headerData(1, Qt::Horizontal).toString());
    put("fileDialogDateHeading", shown->headerData(3, Qt::Horizontal).toString());
    // The size, type and date columns as wide as their widest text; the
    // name column takes the rest and is at least as wide as any of them.
    bool whole = view->columnWidth(0) >= 200;
    for (int column = 1; column <= 3; ++column)
        whole = whole && view->columnWidth(column) >= static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column)
                && view->columnWidth(column) >= view->header()->sectionSizeHint(column);
    put("fileDialogColumnsWhole", whole ? QStringLiteral("yes") : QStringLiteral("no"));
    const auto *nameLabel = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    put("fileDialogNameLabel", nameLabel ? nameLabel->text() : QString());
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--english-default")))
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installPolishTranslations(app);

    QCalendarWidget calendar;
    calendar.setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader); // as the diary shows it
    putCalendar("calendar", &calendar);
    DataDateEdit picker;
    putCalendar("pickerCalendar", picker.calendarWidget());
    picker.setDate(QDate(2026, 10, 1));
    put("picker", picker.findChild<QLineEdit *>()->text());
    put("date", dateText(QDate(2026, 10, 1)));
    put("dateTime", dateTimeText(QDateTime(QDate(2026, 10, 1), QTime(8, 5))));
    put("number", QLocale().toString(1.5));

    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::Cancel);
    put("yesButton", box.button(QMessageBox::Yes)->text());
    put("cancelButton", box.button(QMessageBox::Cancel)->text());

    const QString missing = QDir::temp().filePath(QStringLiteral("ferolin-no-such-folder/1"));
    try {
        TextGrid grid;
        readGridFile(missing, grid);
    } catch (const GridFileError &error) {
        put("gridFileMissing", QString(error.message()).replace(missing, QStringLiteral("X")));
    }
    try {
        TextGrid grid;
        readGridBytes(QByteArray(), grid);
    } catch (const GridFileError &error) {
        put("gridFileEmpty", error.message());
    }

    putFileDialog();
    out.flush();
    return 0;
}
