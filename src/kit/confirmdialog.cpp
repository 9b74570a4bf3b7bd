/*
 * Builds the frameless, modal question asked before a deletion. A panel holds a band with the
 * style's question icon beside a bold, word-wrapped caption, and under it a row with "Ok" and
 * "Anuluj" pushed to the right. The caller sets the text through setCaption() and then calls
 * execute(), which folds every way of closing into ResultYes or ResultCancel. showEvent() centres
 * the window on its screen each time it appears.
 */
#include "confirmdialog.h"

#include "errorbox.h"
#include "recorddialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace Ferolin {

ConfirmDialog::ConfirmDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AdvSmoothMessageDialog1"));
    setWindowTitle(applicationTitle);
    setModal(true);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("confirmPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("confirmPicture"));
    // The icon is the current style's own question picture, drawn at 32 by 32 pixels.
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_caption = new QLabel(panel);
    m_caption->setObjectName(QStringLiteral("confirmCaption"));
    QFont font = m_caption->font();
    font.setBold(true);
    font.setPointSize(10);
    m_caption->setFont(font);
    m_caption->setWordWrap(true);
    // A short question still gets a box of reasonable width, and a long one wraps instead of
    // widening the dialog without end.
    m_caption->setMinimumWidth(320);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_okButton = new QPushButton(QStringLiteral("Ok"), panel);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    // Enter answers yes. Cancel does not take the default role when it has focus.
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Anuluj"), panel);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoDefault(false);

    // The caption area: the picture at the upper left, the question beside it.
    auto *band = new QFrame(panel);
    band->setObjectName(QStringLiteral("confirmBand"));
    // The picture and the caption were created on the panel. Reparenting them into the band lets
    // the band's layout place them.
    picture->setParent(band);
    m_caption->setParent(band);
    auto *top = new QHBoxLayout(band);
    top->setContentsMargins(18, 16, 22, 16);
    top->setSpacing(14);
    top->addWidget(picture, 0, Qt::AlignTop);
    // Stretch factor 1 gives the caption all the spare width, while the picture keeps its size at
    // the top.
    top->addWidget(m_caption, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(18, 12, 18, 14);
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addLayout(buttons);

    // done() ends the exec() inside execute() with these results.
    connect(m_okButton, &QPushButton::clicked, this, [this] { done(ResultYes); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { done(ResultCancel); });
}

QString ConfirmDialog::caption() const
{
    return m_caption->text();
}

void ConfirmDialog::setCaption(const QString &question)
{
    m_caption->setText(question);
}

int ConfirmDialog::execute()
{
    // Esc and closing the window come back through reject(), whose result is
    // QDialog::Rejected: anything but "Ok" is a refusal.
    const int result = exec();
    // For example, Esc gives QDialog::Rejected, which is not ResultYes and so becomes
    // ResultCancel.
    return result == ResultYes ? ResultYes : ResultCancel;
}

void ConfirmDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The base showEvent runs first, so the geometry is final. The frame is then centred on the
    // screen's available area, which excludes taskbars.
    if (QScreen *screen = this->screen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace Ferolin
