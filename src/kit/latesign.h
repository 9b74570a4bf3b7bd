#pragma once

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace Ferolin {

// What tells the user that work is under way (a "Wczytuję…" beside a list,
// a progress window) shown only once the work has lasted a while: work that
// ends sooner passes without a flicker.
class LateSign : public QObject
{
    Q_OBJECT

public:
    static constexpr int delayMs = 300;

    // sign is hidden until then; it is not owned.
    LateSign(QWidget *sign, QObject *parent);

    // Work began: the sign shows after delayMs, unless it shows already or
    // end() comes first. Work begun again meanwhile does not push it back.
    void begin();
    // The work ended: the sign goes (or never comes).
    void end();
    bool isWaiting() const;

private:
    QPointer<QWidget> m_sign;
    QTimer *m_delay;
};

} // namespace Ferolin
