// Every date field of the program takes a date typed as "01.09.2020",
// "1.9.2020" or "01092020", or pasted, and keeps it to itself: the dots never
// carry the rest of the date into the next field.

#include "application.h"
#include "datamodule.h"
#include "fixedtoday.h"
#include "lending.h"
#include "programhelpers.h"
#include "recorddialog.h"
#include "startedprogram.h"
#include "withdrawaldialog.h"

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStackedWidget>

using namespace Ferolin;

namespace {

// Fixed "today" of 2 March 2026; fields for a due date use year 2026, so 1 September 2026 lies
// after it.
const QDate today(2026, 3, 2);

// What the user can see typed in a window, field by field: each line edit
// (but a date field's own), memo and date field by its place among them.
QStringList fieldTexts(QWidget *window)
{
    QStringList texts;
    for (QWidget *field : window->findChildren<QWidget *>()) {
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            // A QDateTimeEdit is a spin box, so a line edit whose parent is a spin box is a date
            // field's own editor; it is skipped here and the date field is listed by its own text
            // instead.
            if (!qobject_cast<QAbstractSpinBox *>(line->parentWidget()))
                texts << field->objectName() + QLatin1Char('=') + line->text();
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(field)) {
            texts << field->objectName() + QLatin1Char('=') + memo->toPlainText();
        } else if (auto *picker = qobject_cast<QDateTimeEdit *>(field)) {
            texts << field->objectName() + QLatin1Char('=') + picker->text();
        }
    }
    return texts;
}

// Brings a field on screen: the pages of every pager it lies in shown.
void showInPagers(QWidget *field)
{
    // Walks from the field up to the top; at each level where the parent is a QStackedWidget, the
    // child is made its current page, so nested pagers all show the path.
    for (QWidget *child = field; child->parentWidget(); child = child->parentWidget())
        if (auto *pager = qobject_cast<QStackedWidget *>(child->parentWidget()))
            pager->setCurrentWidget(child);
}

} // namespace

class TestDateTyping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyDateFieldTakesATypedDate_data();
    void everyDateFieldTakesATypedDate();

private:
    QWidget *window(const QString &name);

    // Cleanup resets these in reverse order: the dialog goes before the program whose connection
    // it was built on, and the program goes before the fixed today.
    std::unique_ptr<FixedToday> m_today;
    std::unique_ptr<StartedProgram> m_program;
    std::unique_ptr<WithdrawalDialog> m_withdrawal;
};

void TestDateTyping::initTestCase()
{
    m_today = std::make_unique<FixedToday>(today);
    m_program = std::make_unique<StartedProgram>();
    m_program->startSchool();
    QVERIFY(m_program->app && m_program->app->mainWindow);
    // Built straight over the program's connection with today's date instead of being opened from
    // a window; window() hands it out by name.
    m_withdrawal = std::make_unique<WithdrawalDialog>(*m_program->app->ndb->ZConnection1, QStringLiteral("Lalka"),
                                                      QVariant(), QString(), today);
}

void TestDateTyping::cleanupTestCase()
{
    m_withdrawal.reset();
    m_program.reset();
    m_today.reset();
}

QWidget *TestDateTyping::window(const QString &name)
{
    if (name == QLatin1String("withdrawalDialog"))
        return m_withdrawal.get();
    if (name == QLatin1String("Form18")) {
        // Form18 is shown or raised before use; every other window is found by name.
        m_program->app->Form18->showOrRaise();
        return m_program->app->Form18;
    }
    return m_program->named(name);
}

void TestDateTyping::everyDateFieldTakesATypedDate_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QDate>("expected");

    // Each window with its date fields; a due date lies after today.
    const struct
    {
        const char *window;
        const char *field;
        int year;
    } fields[] = {
        {"pracow", "zatrudnionyod", 2020},
        {"pracow", "zatrudnionydo", 2020},
        {"remont", "PLANOWANYTERMIN", 2020},
        {"remont", "TERMINUKONCZENIA", 2020},
        {"ksiazka", "data_wpisu", 2020},
        {"posiedz", "DATA", 2020},
        {"Tnotatka", "AdvSmoothDatePicker1", 2020},
        {"Form18", "dueDateEdit", 2026},
        {"Form1", "deskDueDateEdit", 2026},
        {"withdrawalDialog", "withdrawalDate", 2020},
    };
    for (const auto &field : fields) {
        const QDate expected(field.year, 9, 1);
        const QString year = QString::number(field.year);
        // Adds four rows per field, all expecting 1 September of the field's year, named for
        // example "pracow zatrudnionyod dd.mm.yyyy".
        const auto row = [&](const char *form, const QString &typed, bool pasted) {
            QTest::addRow("%s %s %s", field.window, field.field, form)
                << field.window << field.field << typed << pasted << expected;
        };
        row("dd.mm.yyyy", QStringLiteral("01.09.") + year, false);
        row("d.m.yyyy", QStringLiteral("1.9.") + year, false);
        row("ddmmyyyy", QStringLiteral("0109") + year, false);
        // The pasted text carries a leading space and a trailing newline, which the field must
        // still accept.
        row("pasted", QStringLiteral(" 01.09.") + year + QLatin1Char('\n'), true);
    }
}

void TestDateTyping::everyDateFieldTakesATypedDate()
{
    QFETCH(QString, windowName);
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QDate, expected);

    QWidget *shown = window(windowName);
    QVERIFY2(shown, qPrintable(windowName));
    auto *field = shown->findChild<QDateTimeEdit *>(fieldName);
    QVERIFY2(field, qPrintable(fieldName));
    showInPagers(field);
    shown->show();
    shown->activateWindow();
    // The window must be active and the field focused, with QTRY waiting for focus, before key
    // clicks or a paste reach it.
    QVERIFY(QTest::qWaitForWindowActive(shown));
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    // A snapshot of all other fields, to prove afterwards that nothing typed spilled into them.
    QStringList before = fieldTexts(shown);

    if (pasted) {
        QGuiApplication::clipboard()->setText(typed);
        QTest::keySequence(field, QKeySequence::Paste);
    } else {
        QTest::keyClicks(field, typed);
    }

    QCOMPARE(field->date(), expected);
    QVERIFY(field->hasFocus());
    const QString mine = fieldName + QLatin1Char('=');
    QStringList after = fieldTexts(shown);
    for (QStringList *texts : {&before, &after})
        texts->removeIf([&](const QString &text) { return text.startsWith(mine); });
    QCOMPARE(after, before);

    // A record dialog is closed with its cancel button, leaving the typed date unsaved.
    if (auto *dialog = qobject_cast<RecordDialog *>(shown))
        dialog->cancelButton()->click();
}

QTEST_MAIN(TestDateTyping)
#include "tst_datetyping.moc"
