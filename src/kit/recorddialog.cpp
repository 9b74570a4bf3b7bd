#include "recorddialog.h"

#include "dataset.h"
#include "errorbox.h"
#include "servercall.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QHideEvent>
#include <QVBoxLayout>

namespace Ferolin {

RecordDialog::RecordDialog(const QString &name, const QString &title, DataSet *dataSet, Confirming confirming,
                           Cancelling cancelling, const QString &confirmCaption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_dataSet(dataSet)
    , m_confirming(confirming)
    , m_cancelling(cancelling)
{
    setObjectName(name);
    setWindowTitle(title.trimmed());

    // The smooth panel that fills the window.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("recordPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    m_captionBar = new QLabel(title, panel);
    m_captionBar->setObjectName(QStringLiteral("captionBar"));
    QFont bold = m_captionBar->font();
    bold.setBold(true);
    m_captionBar->setFont(bold);
    m_captionBar->setVisible(!title.isEmpty());
    // The window has no title bar of its own: it is moved by its caption bar.
    m_captionBar->installEventFilter(this);

    m_body = new QWidget(panel);
    m_body->setObjectName(QStringLiteral("recordBody"));

    m_confirmButton = new QPushButton(confirmCaption, panel);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Anuluj"), panel);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setVisible(cancelling != Cancelling::None);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 8, 16, 14);
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(m_confirmButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_captionBar);
    layout->addWidget(m_body, 1);
    layout->addLayout(buttons);

    connect(m_confirmButton, &QPushButton::clicked, this, &RecordDialog::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &RecordDialog::reject);
}

RecordDialog::~RecordDialog() = default;

QString RecordDialog::title() const
{
    return m_captionBar->text();
}

void RecordDialog::setTitle(const QString &title)
{
    m_captionBar->setText(title);
    m_captionBar->setVisible(!title.isEmpty());
    setWindowTitle(title.trimmed());
}

void RecordDialog::confirm()
{
    // Someone else changed the record meanwhile and the user dropped what was
    // typed: the edit is over, and the page shows the record as stored.
    // A server that stops answering holds up the save, not the window.
    const ServerCall::Offloaded offloaded;
    const GuardOutcome outcome = guardWrite(m_saveFailure, [this] {
        if (m_confirming == Confirming::ModalResult) {
            done(ResultYes);
            return;
        }
        stepsBeforeConfirming();
        if (m_confirming == Confirming::Post)
            m_dataSet->post();
        else
            m_dataSet->applyUpdates();
        stepsAfterConfirming();
        done(ResultYes);
    });
    if (outcome == GuardOutcome::DroppedMine)
        done(ResultCancel);
}

void RecordDialog::reject()
{
    if (m_cancelling == Cancelling::None)
        return; // nothing to step back from: the dialog ends only by its button
    cancel();
}

void RecordDialog::cancel()
{
    guard(QStringLiteral("Nie udało się wycofać zmian."), [this] {
        if (m_cancelling == Cancelling::Cancel)
            m_dataSet->cancel();
        else if (m_cancelling == Cancelling::CancelUpdates)
            m_dataSet->cancelUpdates();
        done(ResultCancel);
    });
}

void RecordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_dataSet && !event->spontaneous()) {
        m_heldRecord = m_dataSet;
        m_dataSet->holdRecord();
        // A window left open beside the main one may be moved to another
        // record: that one is held from then on.
        m_followHeld = connect(m_dataSet, &DataSet::currentRowMoved, this, [this] {
            if (m_heldRecord)
                m_heldRecord->holdRecord();
        });
    }

    // The dialog's controls are made after the frame's buttons, so the
    // keyboard would start on "OK": start it on the first control and let
    // Tab reach the buttons last.
    QList<QWidget *> controls;
    for (QWidget *widget : m_body->findChildren<QWidget *>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(this))
            controls << widget;
    }
    if (!controls.isEmpty()) {
        QWidget::setTabOrder(controls.last(), m_confirmButton);
        QWidget::setTabOrder(m_confirmButton, m_cancelButton);
        controls.first()->setFocus(Qt::TabFocusReason);
    }

    if (QScreen *screen = this->screen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void RecordDialog::hideEvent(QHideEvent *event)
{
    if (m_heldRecord && !event->spontaneous()) {
        disconnect(m_followHeld);
        std::exchange(m_heldRecord, nullptr)->releaseRecord();
    }
    QDialog::hideEvent(event);
}

bool RecordDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_captionBar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_dragging = true;
                m_dragOffset = mouse->globalPosition().toPoint() - pos();
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_dragging)
                move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset);
            break;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Ferolin
