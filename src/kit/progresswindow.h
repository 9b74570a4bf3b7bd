#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ferolin {

// A modal window showing how far work running on another thread has got.
// Unlike QProgressDialog it never runs the event loop from setProgress(): the
// work's end arrives through that loop and may close this very window, which
// must not happen while one of its own functions is still on the stack.
// It cannot be closed by the user; its owner hides or deletes it when the
// work is done. Work that can be stopped offers a button for it.
class ProgressWindow : public QDialog
{
    Q_OBJECT

public:
    ProgressWindow(const QString &title, const QString &text, QWidget *parent);

    void setProgress(int percent, const QString &text);
    int percent() const;
    // A button ("stopButton") under the bar: pressing it emits stopPressed.
    void offerStop(const QString &caption);

Q_SIGNALS:
    void stopPressed();

protected:
    void reject() override {} // Esc waits for the work like everything else
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_textLabel;
    QProgressBar *m_progressBar;
    QPushButton *m_stopButton = nullptr;
};

} // namespace Ferolin
