/*
 * Mirrors a BackgroundRead's state in a bar. follow() runs on every started, progressed and ready
 * signal: it shows the progress text, or the failure headline with a retry button, and hides the
 * bar when idle or ready. With Failures::Reported, a failure is also reported in a box, deferred
 * through an event filter until the main window is visible. whenRead() runs an action under
 * guard() once the read is ready.
 */
#include "loadbar.h"

#include "backgroundread.h"
#include "buttonbar.h"
#include "errorbox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Ferolin {

void whenRead(BackgroundRead *read, QObject *context, const QString &key, const QString &headline,
              std::function<void()> action)
{
    // The action runs through guard(), so a failure in it is logged and shown under headline
    // instead of reaching the read's signal.
    read->whenReady(context, [headline, action = std::move(action)] { guard(headline, action); }, key);
}

LoadBar::LoadBar(BackgroundRead *read, const QString &prefix, Failures failures, QWidget *parent)
    : QWidget(parent)
    , m_read(read)
    , m_failures(failures)
{
    setObjectName(prefix + QStringLiteral("LoadBar"));
    setProperty("role", QStringLiteral("buttonBar"));
    m_text = new QLabel(this);
    m_text->setObjectName(prefix + QStringLiteral("LoadText"));
    m_retry = makeButton(prefix + QStringLiteral("RetryButton"), QStringLiteral("Spróbuj ponownie"), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(m_text);
    layout->addWidget(m_retry);
    layout->addStretch();

    connect(m_read, &BackgroundRead::started, this, &LoadBar::follow);
    connect(m_read, &BackgroundRead::progressed, this, &LoadBar::follow);
    connect(m_read, &BackgroundRead::ready, this, &LoadBar::follow);
    connect(m_read, &BackgroundRead::failed, this, &LoadBar::showFailure);
    connect(m_retry, &QPushButton::clicked, this, &LoadBar::retry);
    follow();
}

void LoadBar::setTexts(const QString &progress, const QString &failureHeadline)
{
    m_progress = progress;
    m_failureHeadline = failureHeadline;
    follow();
}

void LoadBar::follow()
{
    switch (m_read->state()) {
    case BackgroundRead::State::Reading:
        // m_progress carries a %1 that receives the percent. For example, with percent 40 the %1
        // becomes "40".
        m_text->setText(m_progress.arg(m_read->percent()));
        m_retry->hide();
        show();
        break;
    case BackgroundRead::State::Failed:
        m_text->setText(m_failureHeadline);
        m_retry->show();
        show();
        break;
    case BackgroundRead::State::Idle:
    case BackgroundRead::State::Ready:
        hide();
        break;
    }
}

void LoadBar::showFailure(const QString &message)
{
    follow();
    // Any other setting shows the failure only in the bar.
    if (m_failures != Failures::Reported)
        return;
    m_unreported = message;
    reportWhenShown();
}

// Told once the main window is in sight: start-up's own steps and questions
// come first, in their order.
void LoadBar::reportWhenShown()
{
    if (m_unreported.isEmpty())
        return;
    // Until the window is visible, the bar watches it for a Show event and tries again from there.
    if (!window()->isVisible()) {
        window()->installEventFilter(this);
        return;
    }
    window()->removeEventFilter(this);
    // std::exchange empties m_unreported before the box appears, so a later call finds nothing and
    // does not report twice.
    reportFailure(m_failureHeadline, std::exchange(m_unreported, {}));
}

bool LoadBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, &LoadBar::reportWhenShown, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void LoadBar::retry()
{
    // A start() that throws is shown under the failure headline. follow() then updates the bar
    // either way.
    guard(m_failureHeadline, [this] { m_read->start(); });
    follow();
}

} // namespace Ferolin
