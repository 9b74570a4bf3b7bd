// The bound edits over real datasets: what the user types reaches the record
// and starts its edit, and what the data shows never counts as typing.

#include "controlfixture.h"
#include "dataedits.h"
#include "dateformat.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QScopeGuard>
#include <QCalendarWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTableView>
#include <QVBoxLayout>

using namespace Ferolin;

namespace {

// Each row of a data table stores its kind as an int, and each test turns it back with Kind(kind).
// makeControl, shown and bindingFor each handle all four kinds.
enum class Kind { Line, Memo, Date, DateTime };

// The new control is a child of parent and is added to parent's layout, so parent must already
// have one. Window's constructor installs one, and every caller passes Window::widget. The switch
// covers every enumerator, so control is only left null for a value outside the enum.
QWidget *makeControl(Kind kind, DataSource *source, const QString &column, QWidget *parent)
{
    QWidget *control = nullptr;
    switch (kind) {
    case Kind::Line:
        control = new DataLineEdit(source, column, parent);
        break;
    case Kind::Memo:
        control = new DataMemo(source, column, parent);
        break;
    case Kind::Date:
        control = new DataDateEdit(source, column, parent);
        break;
    case Kind::DateTime:
        control = new DataDateTimeEdit(source, column, parent);
        break;
    }
    parent->layout()->addWidget(control);
    return control;
}

// The value a control shows: texts as they stand, dates in ISO form, empty
// for a picker that shows no date.
QString shown(QWidget *control)
{
    // The casts are tried from the most specific data control down. Any other widget gives "?",
    // which matches no expected value, so a wrong control fails the comparison instead of passing
    // as empty.
    if (auto line = qobject_cast<DataLineEdit *>(control))
        return line->text();
    if (auto memo = qobject_cast<DataMemo *>(control))
        return memo->toPlainText();
    // The date is in ISO form so that it matches Binding::values: 1 September 2019 becomes
    // "2019-09-01". A null picker gives an empty string rather than the picker's placeholder date.
    if (auto date = qobject_cast<DataDateEdit *>(control))
        return date->isNull() ? QString() : date->date().toString(Qt::ISODate);
    // Seconds are left out, so the stored 14:30 meeting reads "2024-03-05T14:30". This is the form
    // typingAndClearingADate expects after keys are typed.
    if (auto dateTime = qobject_cast<DataDateTimeEdit *>(control))
        return dateTime->isNull() ? QString() : dateTime->dateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
    return QStringLiteral("?");
}

// What the user sees in the control's field.
QString visibleText(QWidget *control)
{
    // Both pickers are QDateTimeEdit (pickingADateWritesIt casts them so). Their field is the
    // QLineEdit child that Qt places inside a date-time edit. That text can differ from date()
    // when the picker is null, which is why emptyWhereThereIsNoValue checks both.
    if (auto picker = qobject_cast<QDateTimeEdit *>(control))
        return picker->findChild<QLineEdit *>()->text();
    return shown(control);
}

// Types text as keys; a line break is the Return key.
void type(QWidget *control, const QString &text)
{
    // Splitting on '\n' turns "Pierwsza\n\nTrzecia linia" into three pieces with an empty middle
    // one. That gives two Returns in a row with nothing typed between them, just as a user would
    // produce a blank line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(control, Qt::Key_Return);
        typeText(control, lines.at(i));
    }
}

// Only line edits and plain-text edits get a selection. For any other widget nothing is selected,
// and the typed text goes wherever the cursor already stands.
void selectAll(QWidget *control)
{
    if (auto line = qobject_cast<QLineEdit *>(control))
        line->selectAll();
    else if (auto memo = qobject_cast<QPlainTextEdit *>(control))
        memo->selectAll();
}

// Window hosts the controls of one test. They are created as children of widget, so they are
// destroyed with the Window at the end of the test.
struct Window
{
    QWidget widget;
    // Constructing the layout with &widget installs it on widget, which then owns it. makeControl
    // relies on widget.layout() being non-null.
    Window() { new QVBoxLayout(&widget); }
    void show(QWidget *focus = nullptr)
    {
        // The fixed size gives the memos in postKeepsTheMemosWhereTheUserWas a known height.
        // Eighty lines then overflow it and the view has to scroll.
        widget.resize(420, 320);
        widget.show();
        // Making the widget the active window lets keys sent by QTest reach the focused control.
        // If exposure times out, QVERIFY returns from show only, but the test is still marked
        // failed.
        QApplication::setActiveWindow(&widget);
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Focus is set only after the window is shown and active. The control then really holds
        // keyboard focus when the first key arrives.
        if (focus)
            focus->setFocus();
    }
};

// Staff rows in the order of qpracow (by name); Borowski has no date and no
// notes. Council meetings in table order; the second has no date.
void seed(QSqlDatabase db)
{
    // Values are bound by position in the order of the column list: surname, first name, hire
    // date, notes.
    const QString staff = QStringLiteral("insert into pracownicy (nazwisko, imie, zatrudnionyod, notatki) values (?, ?, ?, ?)");
    execSql(db, staff, {QStringLiteral("Cieślak"), QStringLiteral("Łucja"), QDate(2021, 2, 28), QStringLiteral("Notatka")});
    // Adamska sorts first in qpracow. She is the record every test sees on opening, and her notes
    // are the two-line text the memo tests edit.
    execSql(db, staff, {QStringLiteral("Adamska"), QStringLiteral("Anna"), QDate(2019, 9, 1),
                        QStringLiteral("Wychowawczyni 1a\nRada pedagogiczna")});
    // A null QVariant of a given metatype binds as SQL NULL of that type. Borowski thus has no
    // first name, date or notes, and becomes row 1, the nullRow of the memo and date bindings.
    execSql(db, staff, {QStringLiteral("Borowski"), QVariant(QMetaType::fromType<QString>()),
                        QVariant(QMetaType::fromType<QDate>()), QVariant(QMetaType::fromType<QString>())});
    const QString meeting = QStringLiteral("insert into posiedzenia (data, zagadnienia) values (?, ?)");
    // The meetings stay in insert order, so the null-dated "Bez daty" is row 1. That row is the
    // one DateTime's nullRow points at.
    execSql(db, meeting, {QDateTime(QDate(2024, 3, 5), QTime(14, 30)), QStringLiteral("Plan pracy")});
    execSql(db, meeting, {QVariant(QMetaType::fromType<QDateTime>()), QStringLiteral("Bez daty")});
    execSql(db, meeting, {QDateTime(QDate(2025, 6, 20), QTime(9, 15)), QStringLiteral("Klasyfikacja")});
}

// Where each kind of control is tested: dataset, column, the values of its
// three rows as shown, and the row whose value is null.
struct Binding
{
    // This is the dataset the test moves and edits through.
    DataSet *dataSet;
    // This is the data source handed to the control. In emptyWhereThereIsNoValue it may be
    // replaced by nullptr.
    DataSource *source;
    // The spelling varies between bindings ("NAZWISKO", "Notatki", "zatrudnionyOd"). The tests
    // rely on any case of a column name finding the same field.
    QString column;
    // These are the three rows in dataset order, written as shown() returns them. An empty string
    // stands for a null value.
    QStringList values;
    // This is the index of the row whose value is null, and -1 for the surname, which has none.
    int nullRow;
};

Binding bindingFor(Kind kind, DataModule &ndb)
{
    // qpracow is ordered by name (Adamska, Borowski, Cieślak), while tposiedz keeps table order.
    // For both, index 1 holds the null.
    switch (kind) {
    case Kind::Line:
        return {ndb.qpracow, ndb.DataSource9, QStringLiteral("NAZWISKO"),
                {QStringLiteral("Adamska"), QStringLiteral("Borowski"), QStringLiteral("Cieślak")}, -1};
    case Kind::Memo:
        return {ndb.qpracow, ndb.DataSource9, QStringLiteral("Notatki"),
                {QStringLiteral("Wychowawczyni 1a\nRada pedagogiczna"), QString(), QStringLiteral("Notatka")}, 1};
    case Kind::Date:
        return {ndb.qpracow, ndb.DataSource9, QStringLiteral("zatrudnionyOd"),
                {QStringLiteral("2019-09-01"), QString(), QStringLiteral("2021-02-28")}, 1};
    case Kind::DateTime:
        return {ndb.tposiedz, ndb.DataSource13, QStringLiteral("data"),
                {QStringLiteral("2024-03-05T14:30"), QString(), QStringLiteral("2025-06-20T09:15")}, 1};
    }
    // This is reached only for a value outside Kind, and gives null pointers and no values.
    return {};
}

// The names become the row names of the data-driven tests, for example "memo, closed dataset".
const std::pair<const char *, Kind> allKinds[] = {
    {"line edit", Kind::Line}, {"memo", Kind::Memo}, {"date", Kind::Date}, {"date-time", Kind::DateTime}};

} // namespace

class TestDataEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typingStartsEditing_data();
    void typingStartsEditing();
    void clearingWritesAnEmptyText_data();
    void clearingWritesAnEmptyText();
    void loadedValuesAreNotEdits_data();
    void loadedValuesAreNotEdits();
    void controlsOverOneColumnStayInStep();
    void postKeepsTheMemosWhereTheUserWas();
    void emptyWhereThereIsNoValue_data();
    void emptyWhereThereIsNoValue();
    void pickingADateWritesIt_data();
    void pickingADateWritesIt();
    void typingAndClearingADate_data();
    void typingAndClearingADate();
    void tabLeavesADateField_data();
    void tabLeavesADateField();
    void lineEditTakesOneLineItsColumnHolds_data();
    void lineEditTakesOneLineItsColumnHolds();
    void ctrlTabLeavesAMemo_data();
    void ctrlTabLeavesAMemo();
    void escapeInAMemoInPlaceDropsWhatWasTyped_data();
    void escapeInAMemoInPlaceDropsWhatWasTyped();
    void datesInPolishForm_data();
    void datesInPolishForm();
    void pickersTakeYearsFrom1900To2100_data();
    void pickersTakeYearsFrom1900To2100();
    void popupCalendarShowsWholeDayNames();
    void pastingIntoAFullLineKeepsWhatWasThere();
};

// This sets the default locale for every test in the class. datesInPolishForm changes it
// temporarily and puts it back with a scope guard.
void TestDataEdits::initTestCase()
{
    // The program's own locale: the pickers type in its short date format.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
}

void TestDataEdits::typingStartsEditing_data()
{
    QTest::addColumn<int>("kind");
    // With emptyTable the fixture gets no seed, so qpracow opens with no record, and typing has to
    // start a new one.
    QTest::addColumn<bool>("emptyTable");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<DataSet::State>("state");

    // Over an existing record the first key puts the dataset in Edit state. On an empty table
    // there is nothing to edit, so the expected state is Insert.
    QTest::newRow("edit over a record") << int(Kind::Line) << false << "NAZWISKO" << "Żak-Nowak" << DataSet::State::Edit;
    QTest::newRow("edit on an empty table") << int(Kind::Line) << true << "nazwisko" << "Żak" << DataSet::State::Insert;
    QTest::newRow("memo over a record") << int(Kind::Memo) << false << "NOTATKI" << "Zażółć\ngęślą jaźń"
                                        << DataSet::State::Edit;
    QTest::newRow("memo on an empty table") << int(Kind::Memo) << true << "notatki" << "Pierwsza\n\nTrzecia linia"
                                            << DataSet::State::Insert;
}

void TestDataEdits::typingStartsEditing()
{
    QFETCH(int, kind);
    QFETCH(bool, emptyTable);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(DataSet::State, state);

    ErrorRecorder errors;
    // An empty std::function makes ModuleFixture skip seeding, because its constructor runs the
    // seed only when it is set.
    ModuleFixture fixture(emptyTable ? std::function<void(QSqlDatabase)>() : seed);
    DataSet *staff = fixture.ndb.qpracow;
    // The dataset must start in Browse, so the later state can only have been caused by the
    // typing.
    QCOMPARE(staff->state(), DataSet::State::Browse);

    Window window;
    QWidget *control = makeControl(Kind(kind), fixture.ndb.DataSource9, column, &window.widget);
    window.show(control);
    // Selecting first makes the typed text replace the value: over Adamska, "Żak-Nowak" becomes
    // the whole surname rather than being inserted into it.
    selectAll(control);
    type(control, typed);

    QCOMPARE(staff->state(), state);
    // isModified together with the state shows that typing changed the record, not just the
    // widget.
    QVERIFY(staff->isModified());
    QCOMPARE(staff->value(column).toString(), typed);
    // Entering edit or insert state must not have reloaded the control under
    // the user's hands: every key is still there.
    QCOMPARE(shown(control), typed);

    staff->post();
    const QStringList stored = selectColumn(fixture.db, QStringLiteral("select %1 from pracownicy").arg(column));
    // One row after an insert into the empty table, or three after an edit of the seeded one. An
    // edit must not add a row.
    QCOMPARE(stored.size(), emptyTable ? 1 : 3);
    QVERIFY2(stored.contains(typed), qPrintable(stored.join(QLatin1Char('|'))));
    // The recorder turns any report from the controls into a failure, with the messages shown.
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('\n'))));
}

void TestDataEdits::clearingWritesAnEmptyText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("column");
    // First name and notes of Adamska are both non-empty after seeding, so clearing them is a real
    // change.
    QTest::newRow("line edit") << int(Kind::Line) << "IMIE";
    QTest::newRow("memo") << int(Kind::Memo) << "NOTATKI";
}

void TestDataEdits::clearingWritesAnEmptyText()
{
    QFETCH(int, kind);
    QFETCH(QString, column);

    ModuleFixture fixture(seed);
    DataSet *staff = fixture.ndb.qpracow;
    Window window;
    QWidget *control = makeControl(Kind(kind), fixture.ndb.DataSource9, column, &window.widget);
    window.show(control);
    QVERIFY(!shown(control).isEmpty());

    selectAll(control);
    // Backspace over the whole selection leaves the field empty.
    QTest::keyClick(control, Qt::Key_Backspace);

    QCOMPARE(staff->state(), DataSet::State::Edit);
    const QVariant cleared = staff->value(column);
    // The cleared value must be an empty string, not null. selectColumn writes null as "<null>",
    // so the database check further down also tells the two apart.
    QVERIFY(!cleared.isNull());
    QCOMPARE(cleared.toString(), QString());
    staff->post();
    // An empty text, which the program tells apart from no text at all.
    QCOMPARE(selectColumn(fixture.db, QStringLiteral("select %1 from pracownicy where nazwisko = 'Adamska'").arg(column)),
             QStringList{QString()});
}

void TestDataEdits::loadedValuesAreNotEdits_data()
{
    QTest::addColumn<int>("kind");
    // This adds one row per control kind, named after allKinds.
    for (const auto &[name, kind] : allKinds)
        QTest::newRow(name) << int(kind);
}

void TestDataEdits::loadedValuesAreNotEdits()
{
    QFETCH(int, kind);

    ErrorRecorder errors;
    ModuleFixture fixture(seed);
    const Binding binding = bindingFor(Kind(kind), fixture.ndb);
    DataSet *set = binding.dataSet;

    Window window;
    QWidget *control = makeControl(Kind(kind), binding.source, binding.column, &window.widget);
    window.show(control);

    // A closed dataset reports Inactive, and an open one must be in Browse. In both cases nothing
    // may be modified, and the control must show the expected value.
    const auto check = [&](const QString &expected, const char *step) {
        QVERIFY2(set->state() == (set->isActive() ? DataSet::State::Browse : DataSet::State::Inactive), step);
        QVERIFY2(!set->isModified(), step);
        QCOMPARE(shown(control), expected);
    };

    check(binding.values.at(0), "opened");
    // Each move loads a new value into the control, and none of these loads may start an edit.
    set->next();
    check(binding.values.at(1), "next");
    set->next();
    check(binding.values.at(2), "next again");
    set->first();
    check(binding.values.at(0), "first");
    // moveTo takes a zero-based row index, so 2 is the third row, for example Cieślak or the 2025
    // meeting.
    set->moveTo(2);
    check(binding.values.at(2), "moveTo");
    // Once the dataset is closed there is no value to show, so the control must be empty.
    set->close();
    check(QString(), "closed");
    set->open();
    check(binding.values.at(0), "opened again");
    // requery runs only for datasets of Query kind. The set is first moved to row 1, so landing
    // back on values.at(0) shows that the reload reached the control.
    if (set->kind() == DataSet::Kind::Query) {
        set->next();
        set->requery(set->sql());
        check(binding.values.at(0), "requery");
    }
    // A record edited and given up elsewhere shows its stored value again.
    set->moveTo(2);
    // The record is edited outside the control. The control must follow the null at once and show
    // the stored value again after cancel.
    set->edit();
    set->setValue(binding.column, QVariant());
    QCOMPARE(shown(control), QString());
    QVERIFY(set->value(binding.column).isNull());
    set->cancel();
    check(binding.values.at(2), "cancelled");
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('\n'))));
}

void TestDataEdits::controlsOverOneColumnStayInStep()
{
    // The three controls name one column in three cases and include a memo, so typing in any of
    // them must reach all the others.
    ModuleFixture fixture(seed);
    DataSet *staff = fixture.ndb.qpracow;
    Window window;
    auto first = new DataLineEdit(fixture.ndb.DataSource9, QStringLiteral("NAZWISKO"), &window.widget);
    auto second = new DataLineEdit(fixture.ndb.DataSource9, QStringLiteral("nazwisko"), &window.widget);
    auto memo = new DataMemo(fixture.ndb.DataSource9, QStringLiteral("Nazwisko"), &window.widget);
    for (QWidget *control : {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(memo)})
        window.widget.layout()->addWidget(control);
    window.show(first);

    // end(false) moves the cursor to the end without selecting, so "-Nowak" is appended to
    // "Adamska".
    first->end(false);
    typeText(first, QStringLiteral("-Nowak"));
    QCOMPARE(first->text(), QStringLiteral("Adamska-Nowak"));
    // The cursor still stands at the end. The update coming back from the record did not reset the
    // control being typed in.
    QCOMPARE(first->cursorPosition(), first->text().size());
    QCOMPARE(second->text(), QStringLiteral("Adamska-Nowak"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Adamska-Nowak"));

    memo->setFocus();
    memo->selectAll();
    typeText(memo, QStringLiteral("Ząbek"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Ząbek"));
    QCOMPARE(first->text(), QStringLiteral("Ząbek"));
    QCOMPARE(second->text(), QStringLiteral("Ząbek"));
    QCOMPARE(staff->value(QStringLiteral("NAZWISKO")).toString(), QStringLiteral("Ząbek"));

    // Cancel gives up the edit, and every control returns to the stored surname.
    staff->cancel();
    for (const QString &text : {first->text(), second->text(), memo->toPlainText()})
        QCOMPARE(text, QStringLiteral("Adamska"));
    staff->next();
    for (const QString &text : {first->text(), second->text(), memo->toPlainText()})
        QCOMPARE(text, QStringLiteral("Borowski"));
    // Cancelling and then moving to the next record leaves no edit behind.
    QCOMPARE(staff->state(), DataSet::State::Browse);
}

void TestDataEdits::postKeepsTheMemosWhereTheUserWas()
{
    // A long text typed into one memo and posted as the user moves to the
    // next: neither memo jumps back to its start.
    ModuleFixture fixture(seed);
    DataSet *staff = fixture.ndb.qpracow;
    Window window;
    // The two memos are bound to different columns of the same record, so posting reloads both.
    auto typed = new DataMemo(fixture.ndb.DataSource9, QStringLiteral("notatki"), &window.widget);
    auto next = new DataMemo(fixture.ndb.DataSource9, QStringLiteral("zakres"), &window.widget);
    for (DataMemo *memo : {typed, next}) {
        // Without word wrap each of the eighty lines is one line on screen, so block 60 lies well
        // below the first screen.
        memo->setWordWrap(false);
        window.widget.layout()->addWidget(memo);
    }
    QStringList lines;
    // This builds "Wiersz 1" to "Wiersz 80".
    for (int i = 1; i <= 80; ++i)
        lines << QStringLiteral("Wiersz %1").arg(i);
    // zakres is written through the plain connection after the module has opened. The dataset is
    // therefore closed and reopened to load the new text.
    execSql(fixture.db, QStringLiteral("update pracownicy set zakres = ? where nazwisko = 'Adamska'"),
            {lines.join(QLatin1Char('\n'))});
    staff->close();
    staff->open();
    window.show(typed);

    typed->moveCursor(QTextCursor::End);
    // The '\n' becomes a Return, so "Dopisek" starts a new line after the existing notes.
    type(typed, QStringLiteral("\nDopisek"));
    next->setFocus();
    QTextCursor cursor = next->textCursor();
    // Block 60 is the sixty-first line, "Wiersz 61".
    cursor.setPosition(next->document()->findBlockByNumber(60).position());
    next->setTextCursor(cursor);
    next->ensureCursorVisible();
    const int scrolled = next->verticalScrollBar()->value();
    // The view must really have scrolled, or comparing the scroll position after posting would
    // prove nothing.
    QVERIFY(scrolled > 0);
    const int typedAt = typed->textCursor().position();

    // The focus is already in the second memo when the post happens. Both cursors and the scroll
    // position are compared with the values taken just before it.
    staff->post();
    QCOMPARE(staff->state(), DataSet::State::Browse);
    QCOMPARE(selectColumn(fixture.db, QStringLiteral("select notatki from pracownicy where nazwisko = 'Adamska'")),
             QStringList{QStringLiteral("Wychowawczyni 1a\nRada pedagogiczna\nDopisek")});
    QCOMPARE(typed->textCursor().position(), typedAt);
    QCOMPARE(next->textCursor().blockNumber(), 60);
    QCOMPARE(next->verticalScrollBar()->value(), scrolled);

    // Another record shows its own text from the start.
    staff->next();
    // Borowski has no notes, so the memo is empty, and the other memo starts at position 0.
    QCOMPARE(typed->toPlainText(), QString());
    QCOMPARE(next->textCursor().position(), 0);
}

void TestDataEdits::emptyWhereThereIsNoValue_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("situation");
    // Four situations times four kinds, minus the skipped one, give fifteen rows.
    for (const char *situation : {"null value", "closed dataset", "missing column", "no data source"}) {
        for (const auto &[name, kind] : allKinds) {
            // The surname column has no null row (nullRow is -1), so the line edit has no null
            // value to test.
            if (kind == Kind::Line && QByteArray(situation) == "null value")
                continue; // no null in its column; the memo covers texts
            QTest::addRow("%s, %s", name, situation) << int(kind) << QString::fromLatin1(situation);
        }
    }
}

void TestDataEdits::emptyWhereThereIsNoValue()
{
    QFETCH(int, kind);
    QFETCH(QString, situation);

    ErrorRecorder errors;
    ModuleFixture fixture(seed);
    const Binding binding = bindingFor(Kind(kind), fixture.ndb);
    DataSet *set = binding.dataSet;
    DataSource *source = binding.source;
    QString column = binding.column;
    // For a null value the dataset stays open and the binding stays intact. In the other cases the
    // dataset is closed, the column is one that does not exist, or there is no source at all.
    if (situation == QLatin1String("null value"))
        set->moveTo(binding.nullRow);
    else if (situation == QLatin1String("closed dataset"))
        set->close();
    else if (situation == QLatin1String("missing column"))
        column = QStringLiteral("NIEMA");
    else
        source = nullptr;

    Window window;
    // The control is built over whatever the situation left: a null source, a missing column or a
    // closed dataset.
    QWidget *control = makeControl(Kind(kind), source, column, &window.widget);
    window.show(control);

    QCOMPARE(shown(control), QString());
    QVERIFY2(visibleText(control).trimmed().isEmpty(), qPrintable(visibleText(control)));

    // The user acts on the control: types, or steps a picker.
    if (Kind(kind) == Kind::Date || Kind(kind) == Kind::DateTime)
        QTest::keyClick(control, Qt::Key_Up);
    else
        QTest::keyClicks(control, QStringLiteral("x"));

    if (situation == QLatin1String("null value")) {
        QCOMPARE(set->state(), DataSet::State::Edit);
        const QVariant written = set->value(column);
        // Stepping from no date writes today: the date itself, or a date-time on today's date.
        if (Kind(kind) == Kind::Date)
            QCOMPARE(written.toDate(), QDate::currentDate());
        else if (Kind(kind) == Kind::DateTime)
            QCOMPARE(written.toDateTime().date(), QDate::currentDate());
        else
            QCOMPARE(written.toString(), QStringLiteral("x"));
    } else {
        // Nothing to write to: the input is refused and nothing changes.
        QTRY_COMPARE(shown(control), QString());
        QVERIFY(!set->isEditing());
        // The dataset is inactive only in the closed case, and the other situations must not close
        // it.
        QCOMPARE(set->isActive(), situation != QLatin1String("closed dataset"));
    }
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('\n'))));
}

void TestDataEdits::pickingADateWritesIt_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("date") << int(Kind::Date);
    QTest::newRow("date-time") << int(Kind::DateTime);
}

void TestDataEdits::pickingADateWritesIt()
{
    QFETCH(int, kind);

    ModuleFixture fixture(seed);
    const Binding binding = bindingFor(Kind(kind), fixture.ndb);
    // The picker starts on the row with no date.
    binding.dataSet->moveTo(binding.nullRow);
    Window window;
    auto picker = static_cast<QDateTimeEdit *>(makeControl(Kind(kind), binding.source, binding.column, &window.widget));
    window.show(picker);
    QCOMPARE(shown(picker), QString());

    // Open the calendar with the drop-down button: over no date it shows the
    // current month, not the placeholder's.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
    QCalendarWidget *calendar = picker->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    const QDate today = QDate::currentDate();
    QCOMPARE(calendar->yearShown(), today.year());
    QCOMPARE(calendar->monthShown(), today.month());
    // Opening the calendar does not start an edit. Only picking a day does.
    QCOMPARE(binding.dataSet->state(), DataSet::State::Browse);

    // This is the day grid of QCalendarWidget, found by the object name Qt gives it.
    auto days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    QModelIndex fifteenth;
    // Row 0 holds the day names, so the search starts at row 1. The grid shows at most 42 days, so
    // the days shown after the month are at most 42 − 28 = 14, and the only 15 comes from the
    // shown month.
    for (int row = 1; row < days->model()->rowCount() && !fifteenth.isValid(); ++row) {
        for (int column = 0; column < days->model()->columnCount(); ++column) {
            const QModelIndex index = days->model()->index(row, column);
            if (index.data().toInt() == 15) {
                fifteenth = index;
                break;
            }
        }
    }
    QVERIFY(fifteenth.isValid());
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(fifteenth).center());

    const QDate picked(today.year(), today.month(), 15);
    // Picking a day closes the calendar. The value is read only after that.
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(binding.dataSet->state(), DataSet::State::Edit);
    const QVariant written = binding.dataSet->value(binding.column);
    if (Kind(kind) == Kind::Date) {
        // The column's type decides what is written: a QDate for the date column, a QDateTime for
        // the meeting time.
        QCOMPARE(written.typeId(), QMetaType::QDate);
        QCOMPARE(written.toDate(), picked);
    } else {
        QCOMPARE(written.typeId(), QMetaType::QDateTime);
        QCOMPARE(written.toDateTime().date(), picked);
    }
    QCOMPARE(picker->date(), picked);
    QVERIFY(!visibleText(picker).trimmed().isEmpty());
}

void TestDataEdits::typingAndClearingADate_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("storedSql");
    QTest::addColumn<QString>("stored");

    // The digits fill the Polish sections dd.MM.yyyy in order: 15, 03, 2024.
    QTest::newRow("date") << int(Kind::Date) << "15032024" << "2024-03-15"
                          << "select cast(zatrudnionyod as varchar(30)) from pracownicy where nazwisko = 'Borowski'"
                          << "2024-03-15";
    // With time, the digits run on into HH:mm: 15.03.2024 08:05. The cast shows the stored
    // timestamp with seconds.
    QTest::newRow("date-time") << int(Kind::DateTime) << "150320240805" << "2024-03-15T08:05"
                               << "select cast(data as varchar(30)) from posiedzenia where zagadnienia = 'Bez daty'"
                               << "2024-03-15 08:05:00";
}

void TestDataEdits::typingAndClearingADate()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, storedSql);
    QFETCH(QString, stored);

    ErrorRecorder errors;
    ModuleFixture fixture(seed);
    const Binding binding = bindingFor(Kind(kind), fixture.ndb);
    DataSet *set = binding.dataSet;
    set->moveTo(binding.nullRow);
    Window window;
    auto picker = static_cast<QDateTimeEdit *>(makeControl(Kind(kind), binding.source, binding.column, &window.widget));
    window.show(picker);

    // Over no date the digits are typed as over any date.
    QTest::keyClicks(picker, typed);
    QCOMPARE(shown(picker), expected);
    QCOMPARE(set->state(), DataSet::State::Edit);
    set->post();
    // Only the start of the database's text is compared, so anything the cast adds after it does
    // not matter.
    QVERIFY(selectColumn(fixture.db, storedSql).value(0).startsWith(stored));

    // Deleting the whole text empties the date.
    picker->selectAll();
    // Deleting the whole selection empties the field, and the control writes null, not a date.
    QTest::keyClick(picker, Qt::Key_Delete);
    QCOMPARE(shown(picker), QString());
    QVERIFY(visibleText(picker).trimmed().isEmpty());
    QCOMPARE(set->state(), DataSet::State::Edit);
    QVERIFY(set->value(binding.column).isNull());
    set->post();
    // After posting, the column holds SQL NULL, which selectColumn reports as "<null>".
    QCOMPARE(selectColumn(fixture.db, storedSql), QStringList{QStringLiteral("<null>")});
    QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('\n'))));
}

void TestDataEdits::tabLeavesADateField_data()
{
    // This reuses the "date" and "date-time" rows.
    pickingADateWritesIt_data();
}

void TestDataEdits::tabLeavesADateField()
{
    // In a form, Tab goes on to the next field; inside a date it would step
    // to the month and year, where the text meant for the next field lands.
    QFETCH(int, kind);
    ModuleFixture fixture(seed);
    const Binding binding = bindingFor(Kind(kind), fixture.ndb);
    Window window;
    QWidget *picker = makeControl(Kind(kind), binding.source, binding.column, &window.widget);
    auto *next = new QLineEdit(&window.widget);
    window.widget.layout()->addWidget(next);
    window.show(picker);
    // Focus arrives through the event loop, so QTRY_VERIFY waits for it.
    QTRY_VERIFY(picker->hasFocus());
    QTest::keyClick(picker, Qt::Key_Tab);
    QTRY_VERIFY(next->hasFocus());
    // Leaving the field with Tab, without typing, must not start an edit.
    QCOMPARE(binding.dataSet->state(), DataSet::State::Browse);
}

void TestDataEdits::lineEditTakesOneLineItsColumnHolds_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("stored");
    // A line break becomes a blank, so the two lines become one surname.
    QTest::newRow("line break") << "Nowak\nJan" << "Nowak Jan";
    // A Windows break "\r\n" becomes a single blank, not two.
    QTest::newRow("Windows line break") << "Nowak\r\nJan" << "Nowak Jan";
    // A lone '\r' also separates lines. The trailing '\n' becomes a trailing blank, so the stored
    // text is "Nowak Jan ".
    QTest::newRow("two lines and a last break") << "Nowak\rJan\n" << "Nowak Jan ";
    // The column holds 500 characters; the rest never reaches the record.
    QTest::newRow("longer than the column") << QString(600, QLatin1Char('x')) << QString(500, QLatin1Char('x'));
    // ż is the five-hundredth character and ź the five hundred first, so only ź is dropped.
    QTest::newRow("Polish letters at the limit") << QString(499, QLatin1Char('x')) + "żź" << QString(499, QLatin1Char('x')) + "ż";
    // Characters, not UTF-16 units: an emoji is one character of the column.
    const QString emoji = QStringLiteral("\U0001F600");
    // Each emoji is two UTF-16 units. Counting units would allow 250 emoji, but the column takes
    // 500 of them.
    QTest::newRow("501 emoji") << emoji.repeated(501) << emoji.repeated(500);
    QTest::newRow("500 emoji") << emoji.repeated(500) << emoji.repeated(500);
    // The letter takes one of the 500 characters, which leaves room for 499 emoji.
    QTest::newRow("a letter and 500 emoji") << "x" + emoji.repeated(500) << "x" + emoji.repeated(499);
    // Control characters have no place in a line; a tab and the breaks of
    // other systems are blanks, as a line break is.
    QTest::newRow("NUL") << QStringLiteral("Now") + QChar(0) + QStringLiteral("ak") << "Nowak";
    // ESC, DEL and U+0085 are dropped. The printable "[1m" that followed ESC stays.
    QTest::newRow("escape, DEL, a C1 control") << QStringLiteral("\x1B[1mNo\x7Fwak\u0085") << "[1mNowak";
    QTest::newRow("tab") << "Nowak\tJan" << "Nowak Jan";
    QTest::newRow("line separator") << QStringLiteral("Nowak\u2028Jan") << "Nowak Jan";
    QTest::newRow("paragraph separator") << QStringLiteral("Nowak\u2029Jan") << "Nowak Jan";
    QTest::newRow("form feed and vertical tab") << "Nowak\fJan\vKos" << "Nowak Jan Kos";
    // A lone high surrogate is not a character, so it is dropped.
    QTest::newRow("half an emoji") << QStringLiteral("Nowak") + QChar(0xD83D) << "Nowak";
}

void TestDataEdits::lineEditTakesOneLineItsColumnHolds()
{
    QFETCH(QString, pasted);
    QFETCH(QString, stored);
    ModuleFixture fixture(seed);
    DataModule &ndb = fixture.ndb;
    Window window;
    // The edit over the surname gets its limit from the column, 500 characters.
    auto *edit = static_cast<DataLineEdit *>(makeControl(Kind::Line, ndb.DataSource9, "NAZWISKO", &window.widget));
    window.show(edit);
    QCOMPARE(edit->maxLength(), 500); // read from the database's definition of the column

    edit->selectAll();
    // insert replaces the selection, so the stored surname is exactly the cleaned pasted text.
    edit->insert(pasted); // what pasting does
    QCOMPARE(edit->text(), stored);
    QCOMPARE(ndb.qpracow->value("NAZWISKO").toString(), stored);
    ndb.qpracow->post();
    // First name Anna identifies Adamska's row, the one that was edited.
    QCOMPARE(selectColumn(fixture.db, "select nazwisko from pracownicy where imie = 'Anna'"), QStringList{stored});
}

void TestDataEdits::ctrlTabLeavesAMemo_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus"); // "before", "memo", "after"
    QTest::addColumn<QString>("text");
    // Without a modifier, Tab is typed at the cursor, which stands at the start of "Notatka".
    QTest::newRow("Tab types a tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "memo" << "\tNotatka";
    QTest::newRow("Ctrl+Tab leaves forwards") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "after" << "Notatka";
    QTest::newRow("Ctrl+Shift+Tab leaves backwards")
        << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << "before" << "Notatka";
}

void TestDataEdits::ctrlTabLeavesAMemo()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QString, text);
    ModuleFixture fixture(seed);
    // The last record is Cieślak, whose notes are "Notatka".
    fixture.ndb.qpracow->last();
    Window window;
    auto *before = new QLineEdit(&window.widget);
    window.widget.layout()->addWidget(before);
    QWidget *memo = makeControl(Kind::Memo, fixture.ndb.DataSource9, "Notatki", &window.widget);
    auto *after = new QLineEdit(&window.widget);
    window.widget.layout()->addWidget(after);
    window.show(memo);
    QTRY_VERIFY(memo->hasFocus());

    QTest::keyClick(memo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The data row names the widget that should hold focus afterwards.
    const QMap<QString, QWidget *> widgets{{"before", before}, {"memo", memo}, {"after", after}};
    QTRY_VERIFY(widgets.value(focus)->hasFocus());
    QCOMPARE(shown(memo), text);
}

void TestDataEdits::escapeInAMemoInPlaceDropsWhatWasTyped_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("dialogOpen"); // after Esc
    // In place there is no "Anuluj": Esc is the way back to the stored text.
    QTest::newRow("in place") << true << true;
    // In a dialog Esc is the dialog's "Anuluj", which drops the edit itself.
    QTest::newRow("in a dialog") << false << false;
}

void TestDataEdits::escapeInAMemoInPlaceDropsWhatWasTyped()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, dialogOpen);
    ModuleFixture fixture(seed);
    DataSet *staff = fixture.ndb.qpracow;
    QDialog dialog;
    auto *memo = new DataMemo(fixture.ndb.DataSource9, QStringLiteral("Notatki"), &dialog);
    // This switches Esc between dropping the memo's changes and leaving Esc to the window.
    memo->setEscapeDropsChanges(inPlace);
    (new QVBoxLayout(&dialog))->addWidget(memo);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    memo->setFocus();
    // Typing at the end appends " i świetlica" to Adamska's two-line notes and starts an edit.
    memo->moveCursor(QTextCursor::End);
    typeText(memo, QStringLiteral(" i świetlica"));
    QCOMPARE(staff->state(), DataSet::State::Edit);

    QTest::keyClick(memo, Qt::Key_Escape);
    // In place, Esc is taken by the memo and the dialog stays open. Otherwise the dialog gets Esc
    // and closes.
    QCOMPARE(dialog.isVisible(), dialogOpen);
    if (inPlace) {
        QCOMPARE(staff->state(), DataSet::State::Browse);
        QCOMPARE(memo->toPlainText(), QStringLiteral("Wychowawczyni 1a\nRada pedagogiczna"));
        QCOMPARE(selectColumn(fixture.db, QStringLiteral("select notatki from pracownicy where nazwisko = 'Adamska'")),
                 QStringList{QStringLiteral("Wychowawczyni 1a\nRada pedagogiczna")});
    } else {
        // Here only the memo's text is checked. Dropping the edit is left to the dialog's own
        // cancel.
        QCOMPARE(memo->toPlainText(), QStringLiteral("Wychowawczyni 1a\nRada pedagogiczna i świetlica"));
    }
}

void TestDataEdits::datesInPolishForm_data()
{
    // Whatever the language the program runs in, a date is written whole
    // (two-digit day and month), as the pickers show it: no "1.10.2026"
    // beside "15.12.2026".
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("English") << "en_US";
    QTest::newRow("German") << "de_DE";
    QTest::newRow("Polish") << "pl_PL";
}

void TestDataEdits::datesInPolishForm()
{
    QFETCH(QString, locale);
    // The default locale at entry is the Polish one set in initTestCase, and the guard restores it
    // however the test ends.
    const QLocale before;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(locale));

    // Day and month always have two digits: 1 October 2026 reads "01.10.2026" under every locale.
    QCOMPARE(dateText(QDate(2026, 10, 1)), QStringLiteral("01.10.2026"));
    QCOMPARE(dateTimeText(QDateTime(QDate(2026, 10, 1), QTime(8, 5))), QStringLiteral("01.10.2026 08:05"));
    QCOMPARE(dateText(QDate()), QString());
    // The pickers show and take the same form.
    DataDateEdit day;
    day.setDate(QDate(2026, 10, 1));
    QCOMPARE(visibleText(&day), QStringLiteral("01.10.2026"));
    DataDateTimeEdit moment;
    // The explicit time spec fixes the moment, so it shows as 08:05.
    moment.setDateTime(QDateTime(QDate(2026, 10, 1), QTime(8, 5), Qt::UTC));
    QCOMPARE(visibleText(&moment), QStringLiteral("01.10.2026 08:05"));
    QDateEdit plain;
    // preparePicker gives a plain QDateEdit the same display form as the data pickers.
    preparePicker(&plain);
    plain.setDate(QDate(2026, 10, 1));
    QCOMPARE(plain.findChild<QLineEdit *>()->text(), QStringLiteral("01.10.2026"));
}

void TestDataEdits::pickersTakeYearsFrom1900To2100_data()
{
    // The year typed after "1506" over a picker showing 15.06.2026.
    QTest::addColumn<int>("kind"); // 0: DataDateEdit, 1: DataDateTimeEdit, 2: a plain prepared picker
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("year");
    for (int kind : {0, 1, 2}) {
        // Years 107, 1899 and 2101 lie outside 1900–2100 and are refused, so the year stays 2026.
        QTest::addRow("%d, 0107", kind) << kind << "0107" << 2026;
        QTest::addRow("%d, 1899", kind) << kind << "1899" << 2026;
        QTest::addRow("%d, 2101", kind) << kind << "2101" << 2026;
        QTest::addRow("%d, 1900", kind) << kind << "1900" << 1900;
        QTest::addRow("%d, 2100", kind) << kind << "2100" << 2100;
        QTest::addRow("%d, 1987", kind) << kind << "1987" << 1987;
    }
}

void TestDataEdits::pickersTakeYearsFrom1900To2100()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(int, year);
    Window window;
    QDateTimeEdit *picker = nullptr;
    if (kind == 0)
        picker = new DataDateEdit(&window.widget);
    else if (kind == 1)
        picker = new DataDateTimeEdit(&window.widget);
    else
        preparePicker(picker = new QDateEdit(&window.widget));
    window.widget.layout()->addWidget(picker);
    // The picker's own time spec is used, so that setDateTime keeps 15.06.2026 10:00 as given.
    picker->setDateTime(QDateTime(QDate(2026, 6, 15), QTime(10, 0), picker->timeSpec()));
    window.show(picker);
    QTRY_VERIFY(picker->hasFocus());

    // The day section is selected, so the typed digits start from the day.
    picker->setCurrentSectionIndex(0);
    picker->setSelectedSection(picker->sectionAt(0));
    QTest::keyClicks(picker, QStringLiteral("1506") + typed);
    QTest::keyClick(picker, Qt::Key_Tab); // leaving the field settles what was typed
    QCOMPARE(picker->date().year(), year);
    // The lower bound only has to reach 1900. The upper bound must be exactly the end of 2100,
    // both in the field and in its calendar.
    QCOMPARE(picker->minimumDate() <= QDate(1900, 1, 1), true);
    QCOMPARE(picker->maximumDate(), QDate(2100, 12, 31));
    QCOMPARE(picker->calendarWidget()->maximumDate(), QDate(2100, 12, 31));
}

void TestDataEdits::popupCalendarShowsWholeDayNames()
{
    // The narrowest heading the calendar can get still shows "niedz." whole,
    // not "nie…".
    DataDateEdit picker;
    QCalendarWidget *calendar = picker.calendarWidget();
    QWidget window;
    // The calendar is moved into a window of its own so that it can be shown at its minimum width.
    calendar->setParent(&window);
    calendar->resize(calendar->minimumWidth(), calendar->sizeHint().height());
    window.resize(calendar->size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(days);
    // The day names are measured in the bold form of the day grid's font.
    QFont bold = days->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int column = 0; column < 7; ++column) {
        const QString name = days->model()->data(days->model()->index(0, column)).toString();
        // U+2026 is the ellipsis that marks a shortened name.
        QVERIFY2(!name.isEmpty() && !name.contains(QChar(0x2026)), qPrintable(name));
        // The two pixels left free keep a name from touching its column's edges.
        QVERIFY2(metrics.horizontalAdvance(name) <= days->columnWidth(column) - 2,
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(name).arg(metrics.horizontalAdvance(name))
                                .arg(days->columnWidth(column))));
    }
    // In the Polish locale the week starts on Monday, so the last column is Sunday.
    QCOMPARE(days->model()->data(days->model()->index(0, 6)).toString(), QStringLiteral("niedz."));
}

void TestDataEdits::pastingIntoAFullLineKeepsWhatWasThere()
{
    // The pasted text loses its end, as QLineEdit's own limit would cut it,
    // not the text after the cursor; no emoji is cut in half.
    QWidget window;
    DataLineEdit edit(&window);
    // The limit is counted in characters, not UTF-16 units.
    edit.setMaxLength(6);
    QCOMPARE(edit.maxLength(), 6);
    edit.setText(QStringLiteral("abcd"));
    edit.setCursorPosition(2);
    // "abcd" takes four of the six characters, so two emoji fit. The third is dropped, while "cd"
    // after the cursor stays.
    edit.insert(QStringLiteral("\U0001F600\U0001F601\U0001F602"));
    QCOMPARE(edit.text(), QStringLiteral("ab\U0001F600\U0001F601cd"));
    // The cursor stands after "ab" and two emoji: 2 + 2 × 2 = 6 UTF-16 units.
    QCOMPARE(edit.cursorPosition(), 6);
    // a, b, two emoji, c and d make six characters, although the text is eight UTF-16 units long.
    QCOMPARE(characterCount(edit.text()), 6);
}

// QTEST_MAIN creates the application object the widget tests need and runs every private slot in
// turn.
QTEST_MAIN(TestDataEdits)
#include "tst_dataedits.moc"
