#pragma once

// The diary as the tests see it: the page's widgets by their names, the note
// dialog's fields, notes stored and read behind the program's back.

#include "application.h"
#include "dataedits.h"
#include "datagrid.h"
#include "dateformat.h"
#include "datamodule.h"
#include "notedialog.h"
#include "startedprogram.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace Ferolin;

// The diary page's widgets, found by their names as the user's view of them.
struct Diary
{
    explicit Diary(StartedProgram &program)
        : MonthCalendar1(program.named<QCalendarWidget>("MonthCalendar1"))
        , AdvSmoothLabel36(program.named<QLabel>("AdvSmoothLabel36"))
        , DBAdvGrid3(program.named<DataGrid>("DBAdvGrid3"))
        , DBAdvMemo1(program.named<DataMemo>("DBAdvMemo1"))
        , notesBar(program.named("notesBar"))
        , AdvGlowButton7(program.named<QPushButton>("AdvGlowButton7"))
        , AdvGlowButton9(program.named<QPushButton>("AdvGlowButton9"))
        , AdvGlowButton8(program.named<QPushButton>("AdvGlowButton8"))
        , AdvGlowButton22(program.named<QPushButton>("AdvGlowButton22"))
    {}

    QCalendarWidget *MonthCalendar1;
    QLabel *AdvSmoothLabel36;
    DataGrid *DBAdvGrid3;
    DataMemo *DBAdvMemo1;
    QWidget *notesBar;
    QPushButton *AdvGlowButton7; // "Dodaj notatkę"
    QPushButton *AdvGlowButton9; // "Edytuj notatkę"
    QPushButton *AdvGlowButton8; // "Usuń notatkę"
    QPushButton *AdvGlowButton22; // "Pokaż wszystkie"
};

// The note dialog's fields.
inline QDateEdit *dayPicker(NoteDialog *dialog)
{
    return dialog->findChild<QDateEdit *>("AdvSmoothDatePicker1");
}

inline DataLineEdit *titleEdit(NoteDialog *dialog)
{
    return dialog->findChild<DataLineEdit *>("tytul");
}

inline DataMemo *textMemo(NoteDialog *dialog)
{
    return dialog->findChild<DataMemo *>("opis");
}

inline const QString dayNotesSql = QStringLiteral("select * from org where data=:nazwa");
inline const QString allNotesSql = QStringLiteral("select * from org ");

// A day as the program writes it (in Polish, whatever the system's language).
inline QString shortDate(const QDate &day)
{
    return dateText(day);
}

// A note stored behind the program's back; returns its ID.
inline int storeNote(StartedProgram &program, const QDate &day, const QString &title, const QString &text = {})
{
    const int id = program.scalar("select gen_id(GEN_ORG_ID, 1) from rdb$database").toInt();
    QSqlQuery query(program.db());
    query.prepare("insert into org (id, data, tytul, opis) values (?, ?, ?, ?)");
    query.addBindValue(id);
    query.addBindValue(day);
    query.addBindValue(title);
    query.addBindValue(text);
    if (!query.exec())
        qFatal("cannot store a note");
    return id;
}

// Every stored note as "day|title|text", in key order.
inline QStringList storedNotes(StartedProgram &program)
{
    QSqlQuery query(program.db());
    query.exec("select data, tytul, opis from org order by id");
    QStringList notes;
    while (query.next()) {
        notes << query.value(0).toDate().toString(Qt::ISODate) + '|' + query.value(1).toString() + '|'
                     + QString::fromUtf8(query.value(2).toByteArray());
    }
    return notes;
}

inline QString note(const QDate &day, const QString &title, const QString &text = {})
{
    return day.toString(Qt::ISODate) + '|' + title + '|' + text;
}

// The titles the notes grid shows.
inline QStringList listed(const Diary &page)
{
    QStringList titles;
    QAbstractItemModel *model = page.DBAdvGrid3->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->data(model->index(row, 1)).toString();
    return titles;
}

// The titles listed, whatever columns the grid shows.
inline QStringList listedTitles(StartedProgram &program)
{
    DataSet *qorg = program.app->ndb->qorg;
    QStringList titles;
    for (int row = 0; row < qorg->recordCount(); ++row)
        titles << qorg->valueAt(row, qorg->columnIndex("tytul")).toString();
    return titles;
}

// A mouse click on a day of the calendar, as the user makes it.
inline void clickDay(const Diary &page, const QDate &day)
{
    page.MonthCalendar1->setSelectedDate(day);
    auto *view = page.MonthCalendar1->findChild<QTableView *>();
    const QRect cell = view->visualRect(view->currentIndex());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

inline int generatorValue(StartedProgram &program)
{
    return program.scalar("select gen_id(GEN_ORG_ID, 0) from rdb$database").toInt();
}

