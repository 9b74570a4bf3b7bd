#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace Ferolin {

class BackgroundRead;
class Windows;

// Runs action once the catalogue's books are in (at once when they are),
// through the error guard under headline. Meanwhile the library tab shows how
// far the read has got; see BackgroundRead::whenReady for the order and the
// key.
void whenCatalogueReady(Windows &windows, QObject *context, const QString &key, const QString &headline,
                        std::function<void()> action);
// As whenCatalogueReady, and then once the catalogue's grid shows what was
// last searched for (a typed title search still reading its titles is waited
// for): for what acts on the books shown or the current book.
void whenBooksShown(Windows &windows, QObject *context, const QString &key, const QString &headline,
                    std::function<void()> action);

// The strip above the library's pages while the catalogue is read in the
// background: "Wczytywanie katalogu… N%", and after a failure (told once, in
// the error box) its words with "Spróbuj ponownie". Hidden once the books
// are in.
class CatalogueLoadBar : public QWidget
{
    Q_OBJECT

public:
    CatalogueLoadBar(BackgroundRead *read, QWidget *parent = nullptr);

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
    QLabel *m_text;
    QPushButton *m_retry;
    // A failure not told yet: the main window was not shown when it came.
    QString m_unreported;
};

} // namespace Ferolin
