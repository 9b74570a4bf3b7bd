#pragma once

class QApplication;

namespace Ferolin {

// Polish as the program's language whatever the system's: the locale every
// widget starts from (calendars, numbers, sizes), Qt's own texts (message box
// buttons, file and print dialogs, print preview) and Qt's own file dialogs
// instead of the desktop's. Called once, before the first widget is made.
void installPolishTranslations(QApplication &app);

// The program's calm look: the Fusion style, a light palette and the style
// sheet for the tab strip, the pagers, caption bars and buttons.
void installLook(QApplication &app);

} // namespace Ferolin
