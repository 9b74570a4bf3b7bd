#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace Ferolin {

class BackgroundRead;

// Runs action once the read's rows are in (at once when they are), through
// the error guard under headline; see BackgroundRead::whenReady for the
// order and the key. The page that shows the rows says meanwhile how far the
// read has got (LoadBar).
void whenRead(BackgroundRead *read, QObject *context, const QString &key, const QString &headline,
              std::function<void()> action);

// The strip above a page whose list is read in the background: the progress
// ("Wczytywanie … N%"), and after a failure its headline with "Spróbuj
// ponownie". Hidden once the rows are in. A bar that reports failures tells
// each one once, in the error box, as soon as the main window is in sight;
// one bar for each read does, so that a failure is not told twice.
// Its children are named prefix + "LoadText" and prefix + "RetryButton".
class LoadBar : public QWidget
{
    Q_OBJECT

public:
    enum class Failures { Reported, ShownOnly };

    // progress holds "%1" for the percent.
    LoadBar(BackgroundRead *read, const QString &prefix, Failures failures, QWidget *parent = nullptr);

    void setTexts(const QString &progress, const QString &failureHeadline);
    QLabel *textLabel() const { return m_text; }
    QPushButton *retryButton() const { return m_retry; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void showFailure(const QString &message);
    void reportWhenShown();
    void retry();

    BackgroundRead *m_read;
    Failures m_failures;
    QString m_progress;
    QString m_failureHeadline;
    QLabel *m_text;
    QPushButton *m_retry;
    // A failure not told yet: the main window was not shown when it came.
    QString m_unreported;
};

} // namespace Ferolin
