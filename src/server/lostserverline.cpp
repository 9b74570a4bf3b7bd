#include "lostserverline.h"

#include "datamodule.h"

#include <QStatusBar>

namespace Ferolin {

LostServerLine::LostServerLine(DataModule &ndb, QStatusBar *bar)
    : QLabel(QStringLiteral("Brak połączenia z serwerem — ponawiam…"), bar)
{
    setObjectName(QStringLiteral("brakPolaczenia"));
    bar->addWidget(this, 1);
    bar->setVisible(ndb.isServerLost());
    connect(&ndb, &DataModule::serverLostChanged, bar, &QStatusBar::setVisible);
}

} // namespace Ferolin
