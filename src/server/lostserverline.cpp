/*
 * Puts a stretching label in the status bar and ties the bar's visibility to the data module's
 * lost-server state, with a second text for when reconnection was refused.
 */
#include "lostserverline.h"

#include "datamodule.h"

#include <QStatusBar>

namespace Ferolin {

LostServerLine::LostServerLine(DataModule &ndb, QStatusBar *bar)
    : QLabel(QStringLiteral("Brak połączenia z serwerem — ponawiam…"), bar)
{
    setObjectName(QStringLiteral("brakPolaczenia"));
    bar->addWidget(this, 1);
    // The bar, not the label, is shown or hidden, starting from the module's current state.
    bar->setVisible(ndb.isServerLost());
    connect(&ndb, &DataModule::serverLostChanged, bar, &QStatusBar::setVisible);
    // No more tries: the line says so while the program stays open.
    connect(&ndb, &DataModule::reconnectRefused, this, [this, bar] {
        setText(QStringLiteral("Brak połączenia z serwerem — serwer nie przyjął ponownego logowania; zaloguj się "
                               "ponownie."));
        bar->show();
    });
}

} // namespace Ferolin
