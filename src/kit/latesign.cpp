/*
 * Delays a busy sign through a single-shot timer. begin() arms the timer, its timeout shows the
 * sign, and end() stops the timer and hides the sign.
 */
#include "latesign.h"

#include <QTimer>
#include <QWidget>

namespace Ferolin {

LateSign::LateSign(QWidget *sign, QObject *parent)
    : QObject(parent)
    , m_sign(sign)
    , m_delay(new QTimer(this))
{
    m_sign->hide();
    m_delay->setSingleShot(true);
    m_delay->setInterval(delayMs);
    connect(m_delay, &QTimer::timeout, this, [this] {
        // A sign destroyed meanwhile leaves the QPointer null and is skipped.
        if (m_sign)
            m_sign->show();
    });
}

void LateSign::begin()
{
    if (!m_delay->isActive() && m_sign && m_sign->isHidden())
        m_delay->start();
}

void LateSign::end()
{
    m_delay->stop();
    if (m_sign)
        m_sign->hide();
}

bool LateSign::isWaiting() const
{
    return m_delay->isActive();
}

} // namespace Ferolin
