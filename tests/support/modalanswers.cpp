/*
 * Answers a test's modal windows from a 10 ms timer, and only the most recently made instance
 * still alive acts. Each poll looks at the active modal widget, records what it showed in m_seen
 * and tracks it in m_answered with the event-loop level it came up at. It then hands it the next
 * queued Answer from a zero-delay timer, or rejects it and counts it as unexpected when none is
 * left. An event filter forgets an answered window once it hides, so a reused dialog is answered
 * again when next shown.
 */
#include "modalanswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QThread>

namespace {
// Every live instance in the order made; poll() acts only for the last one.
QList<ModalAnswers *> &living()
{
    static QList<ModalAnswers *> answers;
    return answers;
}
} // namespace

ModalAnswers::ModalAnswers()
{
    living().append(this);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
    m_timer.start();
}

ModalAnswers::~ModalAnswers()
{
    // Once removed, the instance made before this one answers again.
    living().removeOne(this);
}

ModalAnswers &ModalAnswers::then(Answer answer)
{
    m_answers.append(std::move(answer));
    return *this;
}

QList<ModalAnswers::Seen> ModalAnswers::messageBoxes() const
{
    QList<Seen> boxes;
    for (const Seen &seen : m_seen) {
        // The class name is compared as text, so a subclass of QMessageBox, reporting its own
        // class name, is not listed.
        if (seen.className == QLatin1String("QMessageBox"))
            boxes << seen;
    }
    return boxes;
}

ModalAnswers::Answer ModalAnswers::clickButton(const QString &objectName)
{
    return [objectName](QWidget *modal) {
        // With no button of that name nothing is clicked, but the answer is used up all the same.
        if (auto *button = modal->findChild<QAbstractButton *>(objectName))
            button->click();
    };
}

ModalAnswers::Answer ModalAnswers::pressOkInMessageBox()
{
    return [](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
        }
    };
}

bool ModalAnswers::eventFilter(QObject *watched, QEvent *event)
{
    // A window answered once may come up again later (dialogs are reused):
    // hidden, it is new when it is next shown.
    if (event->type() == QEvent::Hide && answered(watched)) {
        // The filter is removed with the entry, so the window counts as new when it is next shown.
        watched->removeEventFilter(this);
        m_answered.removeIf([watched](const Answered &entry) { return entry.window == watched; });
    }
    return QObject::eventFilter(watched, event);
}

ModalAnswers::Answered *ModalAnswers::answered(const QObject *window)
{
    for (Answered &entry : m_answered)
        if (entry.window && entry.window == window)
            return &entry;
    return nullptr;
}

void ModalAnswers::poll()
{
    if (living().last() != this)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    // A window whose own answer is still running gets no second answer.
    if (!modal || !modal->isVisible() || m_answering.contains(modal))
        return;
    // Events handled in a loop nested below its own (a box closing, a
    // backup waited for) belong to the work still running under it.
    const int level = QThread::currentThread()->loopLevel();
    // A window answered before is passed over unless a window answered after it covered it and the
    // loop is no deeper than its own. For example, an import window answered at level 1 whose work
    // shows a box at level 2: after that box closes it is skipped while polled at level 2, and
    // answered again back at level 1.
    if (const Answered *before = answered(modal); before && (!before->covered || level > before->loopLevel))
        return;

    Seen seen{QString::fromLatin1(modal->metaObject()->className()), modal->objectName(), modal->windowTitle(), {}, {},
              {}};
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.headline = box->text();
        seen.details = box->informativeText();
        seen.text = seen.details.isEmpty() ? seen.headline : seen.headline + QLatin1Char('\n') + seen.details;
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
    }
    m_seen << seen;

    // Entries of deleted windows go, and so does this window's old entry; the others are marked
    // covered.
    m_answered.removeIf([modal](const Answered &entry) { return !entry.window || entry.window == modal; });
    for (Answered &entry : m_answered)
        entry.covered = true;
    m_answered.append({modal, level, false});
    modal->installEventFilter(this);

    if (m_answers.isEmpty()) {
        ++m_unexpected;
        QPointer<QWidget> target = modal;
        // The window is rejected from a later event; one that is not a QDialog is left as it is.
        QTimer::singleShot(0, this, [target] {
            if (auto *dialog = qobject_cast<QDialog *>(target.data()))
                dialog->done(QDialog::Rejected);
        });
        return;
    }
    // Answered from a fresh event, so that an answer that opens a nested
    // modal window does not hold up this poll.
    Answer answer = m_answers.takeFirst();
    QPointer<QWidget> target = modal;
    QTimer::singleShot(0, this, [this, answer, target] {
        // The window may have been deleted before this event runs.
        if (!target)
            return;
        m_answering << target;
        answer(target);
        m_answering.removeAll(target);
        // This clears pointers of windows deleted while the answer ran.
        m_answering.removeAll(nullptr);
    });
}
