#include "pupilspage.h"

#include "datagrid.h"
#include "datamodule.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

namespace {
constexpr int classGridWidth = 240;
}

PupilsPage::PupilsPage(DataModule &ndb, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AdvOfficePage2"));

    AdvGlowButton38 = addButton(QStringLiteral("AdvGlowButton38"), QStringLiteral("Plan zajęć"));

    DBAdvGrid8 = new DataGrid(this);
    DBAdvGrid8->setObjectName(QStringLiteral("DBAdvGrid8"));
    DBAdvGrid8->setDataSource(ndb.DataSource10);
    DBAdvGrid8->setFixedWidth(classGridWidth);

    DBAdvGrid2 = new DataGrid(this);
    DBAdvGrid2->setObjectName(QStringLiteral("DBAdvGrid2"));
    DBAdvGrid2->setDataSource(ndb.DataSource11);

    setColumnHeaders(QStringLiteral("Klasa"), QStringLiteral("Uczeń"));

    AdvGlowButton23 = addButton(QStringLiteral("AdvGlowButton23"), QStringLiteral("Dodaj klasę"));
    AdvGlowButton24 = addButton(QStringLiteral("AdvGlowButton24"), QStringLiteral("Edytuj klasę"));
    AdvGlowButton25 = addButton(QStringLiteral("AdvGlowButton25"), QStringLiteral("Usuń klasę"));
    AdvGlowButton27 = addButton(QStringLiteral("AdvGlowButton27"), QStringLiteral("Dodaj ucznia"));
    AdvGlowButton28 = addButton(QStringLiteral("AdvGlowButton28"), QStringLiteral("Edytuj ucznia"));
    AdvGlowButton29 = addButton(QStringLiteral("AdvGlowButton29"), QStringLiteral("Usuń ucznia"));

    auto *topBar = new QWidget(this);
    topBar->setProperty("role", QStringLiteral("buttonBar"));
    auto *top = new QHBoxLayout(topBar);
    top->addWidget(AdvGlowButton38);
    top->addStretch();

    auto *grids = new QHBoxLayout;
    grids->setContentsMargins(8, 8, 8, 8);
    grids->setSpacing(8);
    grids->addWidget(DBAdvGrid8);
    grids->addWidget(DBAdvGrid2, 1);

    auto *bottomBar = new QWidget(this);
    bottomBar->setProperty("role", QStringLiteral("buttonBar"));
    auto *bottom = new QHBoxLayout(bottomBar);
    for (QPushButton *button : {AdvGlowButton23, AdvGlowButton24, AdvGlowButton25, AdvGlowButton27, AdvGlowButton28,
                                AdvGlowButton29})
        bottom->addWidget(button);
    bottom->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addLayout(grids, 1);
    layout->addWidget(bottomBar);
}

QPushButton *PupilsPage::addButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    return button;
}

void PupilsPage::setColumnHeaders(const QString &classHeader, const QString &pupilHeader)
{
    DBAdvGrid8->clearColumns();
    DBAdvGrid8->addColumn(QStringLiteral("KLASA"), classHeader, 0, Qt::AlignHCenter);
    DBAdvGrid2->clearColumns();
    DBAdvGrid2->addColumn(QStringLiteral("nazwisko"), pupilHeader, 0, Qt::AlignHCenter);
}

} // namespace Ferolin
