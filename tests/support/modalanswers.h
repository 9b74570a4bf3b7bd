#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

// Answers the modal windows that a test's action opens, in order, so that no
// test blocks on a dialog. Each expected window gets the next answer, which
// may type, click or close it; a modal window that comes up with no answer
// left is closed and counted as unexpected. When several exist, the newest
// one answers and the others wait. A window answered once and still shown
// takes another answer only when a window over it closed and the work its
// answer started has returned to its event loop: between two message boxes
// of that work it is in front again, but the next answer is not for it.
class ModalAnswers : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget *modal)>;

    // What a modal window showed when it came up.
    struct Seen
    {
        QString className;
        QString objectName;
        QString title;
        QString text;                        // a message box's text, its details on a line below
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons; // a message box's buttons
        QString headline;                    // a message box's text alone
        QString details;                     // and its informative text
    };

    ModalAnswers();
    ~ModalAnswers() override;

    ModalAnswers &then(Answer answer);

    int pending() const { return int(m_answers.size()); }
    const QList<Seen> &seen() const { return m_seen; }
    int unexpected() const { return m_unexpected; }
    // The message boxes seen, in order.
    QList<Seen> messageBoxes() const;

    // Common answers.
    static Answer clickButton(const QString &objectName);
    static Answer pressOkInMessageBox();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();

    QTimer m_timer;
    QList<Answer> m_answers;
    QList<Seen> m_seen;
    // Answered and still showing.
    struct Answered
    {
        QPointer<QWidget> window;
        int loopLevel = 0; // of the event loop it waits in
        bool covered = false; // by a window answered after it
    };
    Answered *answered(const QObject *window);
    QList<Answered> m_answered;
    // Windows whose answer is still running: one whose answer opened a nested
    // window is active again when that closes, and takes no answer until its
    // own has returned.
    QList<QPointer<QWidget>> m_answering;
    int m_unexpected = 0;
};
