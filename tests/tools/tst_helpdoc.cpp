// The help tool: pictures read beside the text and fitted to the page; a
// picture it cannot read stops it, leaving no PDF.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString errors;
};

// Runs the tool on text.md in folder, from another working folder, so that
// a picture is found beside the text or not at all.
Run makeHelp(const QString &folder, const QString &pdf)
{
    QTemporaryDir elsewhere;
    QProcess tool;
    tool.setWorkingDirectory(elsewhere.path());
    tool.start(QStringLiteral(FEROLIN_HELPDOC_PATH), {folder + QStringLiteral("/text.md"), pdf});
    if (!tool.waitForFinished(120000))
        return {};
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardError())};
}

int pageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(page));
}

} // namespace

class TestHelpDoc : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
};

void TestHelpDoc::pictures_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("picture"); // made beside the text; empty: none
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("pages"); // 0: no PDF

    const QString text = QStringLiteral("# Pomoc\n\nAkapit przed obrazem.\n\n![Okno](%1)\n\nAkapit po obrazie.\n");
    QTest::newRow("picture beside the text") << text.arg("okno.png") << "okno.png" << QSize(300, 200) << 0 << 1;
    QTest::newRow("picture in a folder") << text.arg("obrazy/okno.png") << "obrazy/okno.png" << QSize(300, 200) << 0 << 1;
    // Drawn at its own size it would stand on a page of its own and run off it.
    QTest::newRow("picture wider than the page is shrunk to it")
        << text.arg("obrazy/szeroki.png") << "obrazy/szeroki.png" << QSize(3000, 1500) << 0 << 1;
    QTest::newRow("missing picture") << text.arg("obrazy/brak.png") << QString() << QSize() << 1 << 0;
    QTest::newRow("picture that is no picture") << text.arg("obrazy/zly.png") << "obrazy/zly.png" << QSize() << 1 << 0;
}

void TestHelpDoc::pictures()
{
    QFETCH(QString, markdown);
    QFETCH(QString, picture);
    QFETCH(QSize, size);
    QFETCH(int, exitCode);
    QFETCH(int, pages);

    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("text.md")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(markdown.toUtf8());
    text.close();
    if (!picture.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(picture)).path()));
        if (size.isValid()) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor(40, 90, 140));
            QVERIFY(image.save(dir.filePath(picture)));
        } else {
            QFile junk(dir.filePath(picture));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a picture");
        }
    }

    const QString pdf = dir.filePath(QStringLiteral("pomoc.pdf"));
    const Run run = makeHelp(dir.path(), pdf);
    QCOMPARE(run.exitCode, exitCode);
    if (pages == 0) {
        QVERIFY2(!QFile::exists(pdf), "a help missing its picture is not made");
        const QString named = markdown.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        QVERIFY2(run.errors.contains(named), qPrintable(run.errors));
        return;
    }
    QFile made(pdf);
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QByteArray bytes = made.readAll();
    QVERIFY2(bytes.contains("/Subtype /Image"), "the picture is in the PDF");
    QCOMPARE(pageCount(bytes), pages);
}

QTEST_GUILESS_MAIN(TestHelpDoc)
#include "tst_helpdoc.moc"
