#pragma once

// What the library's tests share: books, dictionary names, classes and pupils
// written behind the program's back before it starts, and the database's
// view of them afterwards.

#include "confirmdialog.h"
#include "datagrid.h"
#include "programhelpers.h"
#include "sqlhelpers.h"
#include "startedprogram.h"

#include <QPushButton>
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

// A grid's column as the user reads it, top to bottom; columns counted from
// the first data column as 1.
inline QStringList gridColumn(Ferolin::DataGrid *grid, int column)
{
    return gridTexts(grid, Ferolin::DataGridModel::IndicatorColumn + column);
}

// The catalogue on the tab "Biblioteka        ".
inline const PagePath libraryPage = {{"fdf", "AdvSmoothTabPage3"}, {"libraryPager", "libraryCataloguePage"}};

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
