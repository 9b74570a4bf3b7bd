#pragma once

// What the library's tests share: books, dictionary names, classes and pupils
// written behind the program's back before it starts, and the database's
// view of them afterwards.

#include "confirmdialog.h"
#include "datagrid.h"
#include "sqlhelpers.h"
#include "startedprogram.h"

#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>

namespace LibraryFixture {

// A value as a test writes and reads it: "<null>" stands for null.
inline const QString null = QStringLiteral("<null>");

inline QVariant valueOf(const QString &text)
{
    return text == null ? QVariant() : QVariant(text);
}

struct Book
{
    QString title;
    QString author = null;
    QString publisher = null;
    QString borrower = null; // a borrower marks the book lent
};

inline void addBooks(StartedProgram &program, const QList<Book> &books)
{
    for (const Book &book : books) {
        exec(program.db(), "insert into ksiazki (tytul, autor, wydawnictwo, wypoz, wypozyczyl) values (?, ?, ?, ?, ?)",
             {valueOf(book.title), valueOf(book.author), valueOf(book.publisher),
              book.borrower == null ? QVariant() : QVariant(1), valueOf(book.borrower)});
    }
}

inline void addNames(StartedProgram &program, const QString &table, const QStringList &names)
{
    const QString column = table == "autorzy" ? QStringLiteral("autor") : QStringLiteral("wydawnictwo");
    for (const QString &name : names)
        exec(program.db(), QStringLiteral("insert into %1 (%2) values (?)").arg(table, column), {valueOf(name)});
}

inline void addClass(StartedProgram &program, int id, const QString &symbol, const QStringList &pupils)
{
    exec(program.db(), "insert into klasy (id, klasa) values (?, ?)", {id, symbol});
    for (const QString &pupil : pupils)
        exec(program.db(), "insert into uczniowie (idu, nazwisko) values (?, ?)", {id, valueOf(pupil)});
}

// Each row of a statement as its columns joined by "|", null as "<null>".
inline QStringList rows(StartedProgram &program, const QString &sql)
{
    QSqlQuery query(program.db());
    if (!query.exec(sql))
        qWarning() << sql << query.lastError().text();
    QStringList result;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.value(i).isNull() ? null : query.value(i).toString());
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

// A grid's column as the user reads it, top to bottom.
inline QStringList gridColumn(Ferolin::DataGrid *grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        texts << grid->model()->index(row, Ferolin::DataGridModel::IndicatorColumn + column).data().toString();
    return texts;
}

inline void clickRow(Ferolin::DataGrid *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, Ferolin::DataGridModel::IndicatorColumn + 1));
    QVERIFY(!cell.isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// The tab "Biblioteka        " in front, on its catalogue.
inline void showLibrary(StartedProgram &program)
{
    program.named<QTabWidget>("fdf")->setCurrentWidget(program.named("AdvSmoothTabPage3"));
    program.named<QTabWidget>("libraryPager")->setCurrentWidget(program.named("libraryCataloguePage"));
    QCoreApplication::processEvents();
}

// Answers the deletion question: "Ok" or "Anuluj"; keeps its text.
inline ModalAnswers::Answer answerQuestion(bool ok, QString *question = nullptr)
{
    return [ok, question](QWidget *modal) {
        auto *dialog = qobject_cast<Ferolin::ConfirmDialog *>(modal);
        QVERIFY(dialog);
        if (question)
            *question = dialog->caption();
        (ok ? dialog->okButton() : dialog->cancelButton())->click();
    };
}

} // namespace LibraryFixture

Q_DECLARE_METATYPE(LibraryFixture::Book)
