// The error box's text of each kind of failure: the data layer's and the
// program's own as they are, the C++ library's never in English.

#include "dberror.h"
#include "errorbox.h"

#include <QTest>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

class TestErrorMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textOfEachFailure_data();
    void textOfEachFailure();
};

using Thrower = std::function<void()>;
// Lets a std::function be a column type in the QTest data table.
Q_DECLARE_METATYPE(Thrower)

void TestErrorMessage::textOfEachFailure_data()
{
    QTest::addColumn<Thrower>("thrower");
    QTest::addColumn<QString>("text"); // empty: any Polish text without the English one

    // DbError is caught by the std::exception handler below, and its text passes through
    // unchanged.
    QTest::newRow("data layer") << Thrower([] { throw Ferolin::DbError(QStringLiteral("Naruszenie klucza")); })
                                << QStringLiteral("Naruszenie klucza");
    QTest::newRow("the program's own")
        << Thrower([] { throw std::runtime_error("Nie można otworzyć katalogu plany"); })
        << QStringLiteral("Nie można otworzyć katalogu plany");
    // std::bad_alloc gets a fixed Polish sentence of its own.
    QTest::newRow("out of memory") << Thrower([] { throw std::bad_alloc(); })
                                   << QStringLiteral("Zabrakło pamięci operacyjnej, więc czynności nie dokończono");
    // at(3) on an empty vector throws std::out_of_range, and file_size on a missing path throws
    // std::filesystem::filesystem_error. Their English what() text must not be shown.
    QTest::newRow("index out of range") << Thrower([] { (void)std::vector<int>().at(3); }) << QString();
    QTest::newRow("system error")
        << Thrower([] { (void)std::filesystem::file_size("/nie/ma/takiego/pliku"); }) << QString();
}

void TestErrorMessage::textOfEachFailure()
{
    QFETCH(Thrower, thrower);
    QFETCH(QString, text);
    try {
        thrower();
        // Fails the row when the thrower returns normally.
        QFAIL("nothing thrown");
    } catch (const std::exception &error) {
        const QString shown = Ferolin::errorMessage(error);
        if (!text.isEmpty()) {
            QCOMPARE(shown, text);
        } else {
            QVERIFY2(!shown.contains(QString::fromUtf8(error.what())), qPrintable(shown));
            // The shown text must contain "błąd", and it must not contain the library's what()
            // text.
            QVERIFY(shown.contains(QStringLiteral("błąd")));
        }
    }
}

QTEST_GUILESS_MAIN(TestErrorMessage)
#include "tst_errormessage.moc"
