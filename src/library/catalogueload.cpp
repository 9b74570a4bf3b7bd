#include "catalogueload.h"

#include "backgroundread.h"
#include "buttonbar.h"
#include "cataloguesearch.h"
#include "datamodule.h"
#include "errorbox.h"
#include "librarypage.h"
#include "windows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Ferolin {

namespace {

const QString failureHeadline = QStringLiteral("Nie udało się wczytać katalogu książek.");

QString progressText(int percent)
{
    return QStringLiteral("Wczytywanie katalogu… %1%").arg(percent);
}

} // namespace

void whenCatalogueReady(Windows &windows, QObject *context, const QString &key, const QString &headline,
                        std::function<void()> action)
{
    windows.ndb->catalogueRead()->whenReady(
        context, [headline, action = std::move(action)] { guard(headline, action); }, key);
}

void whenBooksShown(Windows &windows, QObject *context, const QString &key, const QString &headline,
                    std::function<void()> action)
{
    whenCatalogueReady(windows, context, key, headline, [&windows, context, key, headline, action = std::move(action)] {
        CatalogueSearch *search = windows.libraryPage ? windows.libraryPage->search() : nullptr;
        if (!search) {
            action();
            return;
        }
        search->whenSettled(context, [headline, action] { guard(headline, action); }, key);
    });
}

CatalogueLoadBar::CatalogueLoadBar(BackgroundRead *read, QWidget *parent)
    : QWidget(parent)
    , m_read(read)
{
    setObjectName(QStringLiteral("catalogueLoadBar"));
    setProperty("role", QStringLiteral("buttonBar"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("catalogueLoadText"));
    m_retry = makeButton(QStringLiteral("catalogueRetryButton"), QStringLiteral("Spróbuj ponownie"), this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(m_text);
    layout->addWidget(m_retry);
    layout->addStretch();

    connect(m_read, &BackgroundRead::started, this, &CatalogueLoadBar::follow);
    connect(m_read, &BackgroundRead::progressed, this, &CatalogueLoadBar::follow);
    connect(m_read, &BackgroundRead::ready, this, &CatalogueLoadBar::follow);
    connect(m_read, &BackgroundRead::failed, this, &CatalogueLoadBar::showFailure);
    connect(m_retry, &QPushButton::clicked, this, &CatalogueLoadBar::retry);
    follow();
}

void CatalogueLoadBar::follow()
{
    switch (m_read->state()) {
    case BackgroundRead::State::Reading:
        m_text->setText(progressText(m_read->percent()));
        m_retry->hide();
        show();
        break;
    case BackgroundRead::State::Failed:
        m_text->setText(failureHeadline);
        m_retry->show();
        show();
        break;
    case BackgroundRead::State::Idle:
    case BackgroundRead::State::Ready:
        hide();
        break;
    }
}

void CatalogueLoadBar::showFailure(const QString &message)
{
    follow();
    m_unreported = message;
    reportWhenShown();
}

// Told once the main window is in sight: start-up's own steps and questions
// come first, in their order.
void CatalogueLoadBar::reportWhenShown()
{
    if (m_unreported.isEmpty())
        return;
    if (!window()->isVisible()) {
        window()->installEventFilter(this);
        return;
    }
    window()->removeEventFilter(this);
    reportFailure(failureHeadline, std::exchange(m_unreported, {}));
}

bool CatalogueLoadBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(this, &CatalogueLoadBar::reportWhenShown, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void CatalogueLoadBar::retry()
{
    guard(failureHeadline, [this] { m_read->start(); });
    follow();
}

} // namespace Ferolin
