#pragma once

// What the tests that drive the started program do again and again: looking
// at the database behind its back, showing a page through its tabs, clicking
// a grid's row, finishing a record dialog and answering a question.

#include "datagrid.h"
#include "recorddialog.h"
#include "startedprogram.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <utility>

// What the database holds, one text per row, columns joined by '|', "<null>"
// standing for null.
inline QStringList rows(StartedProgram &program, const QString &sql)
{
    QSqlQuery query(program.db());
    query.exec(sql);
    QStringList values;
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < query.record().count(); ++i)
            cells << (query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString());
        values << cells.join(QLatin1Char('|'));
    }
    return values;
}

// A tab of the main window and the pages inside it, outermost first: each
// pager's objectName with the objectName of its page to show.
using PagePath = QList<std::pair<const char *, const char *>>;

// Shows a page as the user would: its tab, then its page in each pager.
inline void showPage(StartedProgram &program, const PagePath &path)
{
    for (const auto &[pager, page] : path)
        program.named<QTabWidget>(pager)->setCurrentWidget(program.named(page));
    QCoreApplication::processEvents();
}

// Clicks the tab whose caption (its padding aside) is the one given, as the
// user reaches a page.
inline void clickTab(QTabWidget *pager, const QString &caption)
{
    QTabBar *bar = pager->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i).trimmed() == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QCOMPARE(pager->currentIndex(), i);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no tab „%1”").arg(caption)));
}

// Clicks the first data column of a grid's row, as the user picks a record.
inline void clickRow(Ferolin::DataGrid *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, Ferolin::DataGridModel::IndicatorColumn + 1));
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The texts a grid shows in one column, top to bottom; the first data column
// unless told.
inline QStringList gridTexts(Ferolin::DataGrid *grid, int column = Ferolin::DataGridModel::IndicatorColumn + 1)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts << grid->model()->index(row, column).data().toString();
    return texts;
}

// Runs steps in the open record dialog, then closes it with "OK" ("ok") or
// "Anuluj" (anything else) whatever they found, so that a failed check cannot
// leave the test waiting on the dialog.
inline ModalAnswers::Answer inDialog(const QString &how, std::function<void()> steps = {})
{
    return [how, steps](QWidget *modal) {
        if (steps)
            steps();
        auto *dialog = static_cast<Ferolin::RecordDialog *>(modal);
        (how == "ok" ? dialog->confirmButton() : dialog->cancelButton())->click();
    };
}

// Answers the deletion question with the button named answer ("okButton" or
// "cancelButton"), keeping the question's text in asked.
inline ModalAnswers::Answer answerQuestion(const QString &answer, QString &asked)
{
    return [answer, &asked](QWidget *modal) {
        asked = modal->findChild<QLabel *>("confirmCaption")->text();
        ModalAnswers::clickButton(answer)(modal);
    };
}

// The program's file dialog (to open or to save) answered with path typed in
// its name field.
inline ModalAnswers::Answer chooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        QVERIFY(dialog && modal->inherits("QFileDialog"));
        modal->findChild<QLineEdit *>("fileNameEdit")->setText(path);
        dialog->accept();
    };
}
