// The program speaks Polish whatever language the system speaks: Qt's own
// calendars, buttons and file dialogs, the program's dates, sizes and
// messages, read from a real program setup (localeprobe) started under each
// system locale.

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

// The text the probe must print for each key, the same under every locale; a date is dd.MM.yyyy, a
// number has a comma, e.g. 1,5.
QMap<QString, QString> polishTexts()
{
    return {
        {"calendarMonth", "grudzień"},
        {"calendarFirstDay", "pon."},
        {"calendarLastDay", "niedz."},
        {"pickerCalendarMonth", "grudzień"},
        {"pickerCalendarFirstDay", "pon."},
        {"pickerCalendarLastDay", "niedz."},
        {"picker", "01.10.2026"},
        {"date", "01.10.2026"},
        {"dateTime", "01.10.2026 08:05"},
        {"number", "1,5"},
        {"yesButton", "&Tak"},
        {"cancelButton", "Anuluj"},
        {"gridFileMissing", "Nie można otworzyć pliku „X”. Nie ma takiego pliku ani folderu"},
        {"gridFileEmpty", "Plik jest pusty"},
        {"fileDialogNative", "no"},
        {"fileDialogSize", "1,5 kB"},
        {"fileDialogDate", "01.10.2026 08:05"},
        {"fileDialogSizeHeading", "Rozmiar"},
        {"fileDialogDateHeading", "Data modyfikacji"},
        {"fileDialogNameLabel", "Nazwa &pliku:"},
        {"fileDialogColumnsWhole", "yes"},
    };
}

} // namespace

class TestLocale : public QObject
{
    Q_OBJECT

private slots:
    void textsArePolishUnderEverySystemLocale_data();
    void textsArePolishUnderEverySystemLocale();
};

void TestLocale::textsArePolishUnderEverySystemLocale_data()
{
    // Each entry is NAME=value; only the first '=' splits it.
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("LC_ALL=C") << QStringList{"LC_ALL=C"} << QStringList();
    QTest::newRow("LC_ALL=en_US") << QStringList{"LC_ALL=en_US.UTF-8"} << QStringList();
    QTest::newRow("LANG=de_DE") << QStringList{"LANG=de_DE.UTF-8"} << QStringList();
    // A Polish system writes 1.10.2026 by its own short form.
    QTest::newRow("LC_ALL=pl_PL") << QStringList{"LC_ALL=pl_PL.UTF-8"} << QStringList();
    // The same English system, with the probe given --english-default.
    QTest::newRow("English default QLocale") << QStringList{"LC_ALL=en_US.UTF-8"} << QStringList{"--english-default"};
}

void TestLocale::textsArePolishUnderEverySystemLocale()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every inherited LC_*, LANG and LANGUAGE is removed first, so only the row's setting reaches
    // the probe and the test machine's own locale does not mix in.
    for (const QString &name : env.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE"))
            env.remove(name);
    }
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));

    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(LOCALEPROBE_PATH), arguments);
    // A probe that does not finish within 60 seconds fails the row.
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 0);

    QMap<QString, QString> shown;
    // Each output line is key, tab, value; a repeated key keeps its last value.
    for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        shown.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1));
    const QMap<QString, QString> expected = polishTexts();
    // The key is prefixed to both sides so a failure names it; a key the probe never printed shows
    // an empty value, and keys not in the expected map are ignored.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(it.key() + QStringLiteral(": ") + shown.value(it.key()), it.key() + QStringLiteral(": ") + it.value());
}

QTEST_MAIN(TestLocale)
#include "tst_locale.moc"
