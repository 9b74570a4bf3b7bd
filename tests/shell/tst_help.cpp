// The help names every page and every button of the main window as the
// program shows it: a page or button the help does not know of is one the
// user cannot look up.

#include "application.h"
#include "institutiontypedialog.h"
#include "mainwindow.h"
#include "startedprogram.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QFile>
#include <QTabWidget>
#include <QTest>

using namespace Ferolin;

namespace {

QString helpText()
{
    QFile help(QStringLiteral(HELP_SOURCE));
    if (!help.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(help.readAll());
}

// The captions the help must name: every tab of every pager and every
// button's text, as the user reads them (a tab's padding blanks trimmed).
QStringList captionsOf(const QWidget &window)
{
    QStringList captions;
    for (const QTabWidget *pager : window.findChildren<QTabWidget *>())
        for (int index = 0; index < pager->count(); ++index)
            captions << pager->tabText(index).simplified();
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        // The calendar's own month and year buttons show a date, no caption.
        bool inCalendar = false;
        for (const QWidget *up = button->parentWidget(); up && !inCalendar; up = up->parentWidget())
            inCalendar = qobject_cast<const QCalendarWidget *>(up) != nullptr;
        if (!inCalendar)
            captions << button->text().remove(QLatin1Char('&')).simplified();
    }
    captions.removeAll(QString());
    captions.removeDuplicates();
    return captions;
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void everyPageAndButtonIsNamed_data();
    void everyPageAndButtonIsNamed();
};

void TestHelp::everyPageAndButtonIsNamed_data()
{
    QTest::addColumn<QVariant>("type");
    // A preschool's tabs and buttons speak of groups and children.
    QTest::newRow("school") << QVariant(int(TypeSchool));
    QTest::newRow("preschool") << QVariant(int(TypePreschool));
}

void TestHelp::everyPageAndButtonIsNamed()
{
    QFETCH(QVariant, type);
    const QString help = helpText();
    QVERIFY2(!help.isEmpty(), HELP_SOURCE);

    StartedProgram program;
    program.setType(type);
    program.start();
    const QStringList captions = captionsOf(*program.app->Form1);
    QVERIFY(captions.size() > 50);

    QStringList unnamed;
    for (const QString &caption : captions)
        if (!help.contains(QStringLiteral("**%1**").arg(caption)))
            unnamed << caption;
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("not named in the help: ") + unnamed.join(QStringLiteral(" | "))));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
