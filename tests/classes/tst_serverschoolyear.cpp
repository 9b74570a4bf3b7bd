// "Nowy rok szkolny" on a server installation: the turn needs a verified
// backup, which only the head's login may make, so the window says at once
// that the turn is the head's instead of failing half-way for anyone else.

#include "datamodule.h"
#include "newschoolyeardialog.h"
#include "privateserver.h"
#include "windows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Ferolin;

Q_DECLARE_METATYPE(Ferolin::Role)

namespace {

// What the window needs of the program: the data module of one login.
struct OneComputer : Windows
{
    QString folder;
    QString programFolder() const override { return folder; }
};

} // namespace

class TestServerSchoolYear : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void theTurnIsTheHeads_data();
    void theTurnIsTheHeads();

private:
    std::unique_ptr<ServerInstallation> m_installation;
};

void TestServerSchoolYear::initTestCase()
{
    m_installation = std::make_unique<ServerInstallation>();
}

void TestServerSchoolYear::cleanupTestCase()
{
    m_installation.reset();
}

void TestServerSchoolYear::theTurnIsTheHeads_data()
{
    QTest::addColumn<Role>("role");
    QTest::addColumn<bool>("mayTurn");
    QTest::newRow("head") << Role::Dyrektor << true;
    QTest::newRow("office") << Role::Sekretariat << false;
}

void TestServerSchoolYear::theTurnIsTheHeads()
{
    QFETCH(Role, role);
    QFETCH(bool, mayTurn);
    const ServerLogin login =
        role == Role::Dyrektor ? m_installation->login() : m_installation->addUser(role, QStringLiteral("rok"));
    const std::unique_ptr<DataModule> ndb = openedDataModule(*m_installation, login);
    QCOMPARE(ndb->role(), role);
    OneComputer computer;
    computer.folder = m_installation->folder();
    computer.ndb = ndb.get();

    NewSchoolYearDialog dialog(computer, nullptr);
    QCOMPARE(dialog.findChild<QPushButton *>("turnYearButton")->isEnabled(), mayTurn);
    const QString said = dialog.findChild<QLabel *>("backupLabel")->text();
    QCOMPARE(said.startsWith(QStringLiteral("Rok szkolny zmienia dyrektor szkoły")), !mayTurn);
}

QTEST_MAIN(TestServerSchoolYear)
#include "tst_serverschoolyear.moc"
