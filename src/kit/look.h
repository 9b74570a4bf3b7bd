#pragma once

class QApplication;

namespace Ferolin {

// Qt's own texts (message box buttons, calendars, print preview) in Polish,
// whatever the system's language.
void installPolishTranslations(QApplication &app);

// The program's calm look: the Fusion style, a light palette and the style
// sheet for the tab strip, the pagers, caption bars and buttons.
void installLook(QApplication &app);

} // namespace Ferolin
