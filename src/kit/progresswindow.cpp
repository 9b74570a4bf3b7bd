/*
 * A modal window with a text line, a 0–100 progress bar and, on request, a stop button.
 * setProgress only updates these widgets and never processes events. Close requests are refused,
 * so only the window's owner ends it.
 */
#include "progresswindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

ProgressWindow::ProgressWindow(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_textLabel(new QLabel(text, this))
    , m_progressBar(new QProgressBar(this))
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_progressBar);
    setMinimumWidth(420);
}

void ProgressWindow::setProgress(int percent, const QString &text)
{
    // QProgressBar ignores a value outside 0–100, and an empty text keeps the current caption.
    m_progressBar->setValue(percent);
    if (!text.isEmpty())
        m_textLabel->setText(text);
}

int ProgressWindow::percent() const
{
    return m_progressBar->value();
}

void ProgressWindow::offerStop(const QString &caption)
{
    // A second call keeps the first button and its caption.
    if (m_stopButton)
        return;
    m_stopButton = new QPushButton(caption, this);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setAutoDefault(false);
    connect(m_stopButton, &QPushButton::clicked, this, &ProgressWindow::stopPressed);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_stopButton);
    // The constructor set a QVBoxLayout on the window, which this cast relies on.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

} // namespace Ferolin
