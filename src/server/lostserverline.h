#pragma once

#include <QLabel>

class QStatusBar;

namespace Ferolin {

class DataModule;

// The line at the foot of the main window while the connection to the
// database server is lost: "Brak połączenia z serwerem — ponawiam…". The
// status bar holding it is shown only then, and goes when the data module
// has connected again.
class LostServerLine : public QLabel
{
    Q_OBJECT

public:
    LostServerLine(DataModule &ndb, QStatusBar *bar);
};

} // namespace Ferolin
