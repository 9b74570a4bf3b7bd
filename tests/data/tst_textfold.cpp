// The one folding of texts that every search compares: case and diacritics
// aside, Polish letters first.

#include "textfold.h"

#include <QTest>

using namespace Ferolin;

class TestTextFold : public QObject
{
    Q_OBJECT

private slots:
    void folds_data();
    void folds();
    void searchesMeetOnFoldedTexts_data();
    void searchesMeetOnFoldedTexts();
};

void TestTextFold::folds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain") << QStringLiteral("rada pedagogiczna") << QStringLiteral("rada pedagogiczna");
    // Every Polish letter folds to its base letter; ł has no Unicode decomposition, yet it must
    // become l as well.
    QTest::newRow("Polish small letters") << QStringLiteral("ąćęłńóśźż") << QStringLiteral("acelnoszz");
    QTest::newRow("Polish capitals") << QStringLiteral("ĄĆĘŁŃÓŚŹŻ") << QStringLiteral("acelnoszz");
    QTest::newRow("mixed case") << QStringLiteral("Mały ŻÓŁW") << QStringLiteral("maly zolw");
    QTest::newRow("a city") << QStringLiteral("Łódź") << QStringLiteral("lodz");
    QTest::newRow("pangram") << QStringLiteral("Zażółć gęślą jaźń") << QStringLiteral("zazolc gesla jazn");
    QTest::newRow("other Latin letters") << QStringLiteral("Crème brûlée, Ångström, Dvořák")
                                         << QStringLiteral("creme brulee, angstrom, dvorak");
    // Already decomposed: the marks stand on their own.
    QTest::newRow("decomposed input") << QStringLiteral("Z\u0307o\u0301l\u0301w") << QStringLiteral("zolw");
    // Neither the emoji nor the skin-tone modifier is changed or split by folding.
    QTest::newRow("emoji kept whole") << QStringLiteral("Żółw 🐢 w ŁAZIENCE 👍🏽")
                                      << QStringLiteral("zolw 🐢 w lazience 👍🏽");
    // Only letters change; digits, the em dash, the Polish quotation marks and whitespace are
    // kept.
    QTest::newRow("digits, punctuation, whitespace") << QStringLiteral("Sala 12 — „Ćma”\n\t%_")
                                                     << QStringLiteral("sala 12 — „cma”\n\t%_");
    // Greek and Cyrillic lose their case, and the Greek accent is dropped too.
    QTest::newRow("other scripts") << QStringLiteral("Ελλάδα Москва") << QStringLiteral("ελλαδα москва");
}

void TestTextFold::folds()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(foldedForSearch(text), folded);
    // Folding twice changes nothing more.
    QCOMPARE(foldedForSearch(foldedForSearch(text)), folded);
}

void TestTextFold::searchesMeetOnFoldedTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("found");
    QTest::newRow("without Polish letters") << QStringLiteral("zolw") << QStringLiteral("Mały żółw") << true;
    QTest::newRow("capitals") << QStringLiteral("ŻÓŁW") << QStringLiteral("Mały żółw") << true;
    QTest::newRow("l for ł") << QStringLiteral("lodz") << QStringLiteral("Wycieczka do Łódź") << true;
    QTest::newRow("ł for l") << QStringLiteral("łódź") << QStringLiteral("LODZ") << true;
    // Folding equates letters, not words: "zółty" folds to "zolty", which "maly zolw" does not
    // contain.
    QTest::newRow("another word") << QStringLiteral("zółty") << QStringLiteral("Mały żółw") << false;
}

void TestTextFold::searchesMeetOnFoldedTexts()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, found);
    // Both sides are folded, so a match does not depend on which side has the capitals or
    // diacritics.
    QCOMPARE(foldedForSearch(stored).contains(foldedForSearch(typed)), found);
}

QTEST_APPLESS_MAIN(TestTextFold)
#include "tst_textfold.moc"
