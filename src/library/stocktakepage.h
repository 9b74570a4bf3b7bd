#pragma once

#include "stocktake.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace Ferolin {

class BackgroundWork;
class Connection;
class Windows;

// "Skontrum": the stocktake. "Rozpocznij skontrum" starts one, or goes on
// with the one in progress ("Wznów skontrum"), on this computer or another;
// the field "Numer inwentarzowy" takes a number typed or scanned, ended by
// Enter, and the counts and the list of scans follow each one at once. A
// number nobody holds, a withdrawn book's or one scanned again is said in the
// list with a sound. "Zakończ skontrum" closes it, listing the missing books
// and offering to withdraw them as lost, and shows its record ("Protokół
// skontrum"). The stocktakes closed stay listed below, each record to be
// printed again ("Drukuj protokół"). Opening and closing compare every
// scan with the whole catalogue: they run on a worker with a connection of
// its own, the page answering meanwhile and saying so when it takes a while.
class StocktakePage : public QWidget
{
    Q_OBJECT

public:
    explicit StocktakePage(Windows &windows, QWidget *parent = nullptr);
    ~StocktakePage() override;

    QPushButton *startButton() const { return m_start; }
    QPushButton *closeButton() const { return m_close; }
    QLineEdit *numberEdit() const { return m_number; }
    QListWidget *scanList() const { return m_scans; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *countsLabel() const { return m_counts; }
    QListWidget *closedList() const { return m_closed; }
    QPushButton *reprintButton() const { return m_reprint; }
    // The stocktake open on this page, if any.
    const std::optional<Stocktakes::Stocktake> &stocktake() const { return m_stocktake; }
    // Opening or closing is under way on the worker.
    bool isWorking() const;

    // The counts as the page says them.
    static QString countsText(const Stocktakes::Counts &counts);
    // One scan as the list says it.
    static QString scanText(const Stocktakes::ScanResult &result);
    // The closing question's words for the books missing.
    static QString closingQuestion(const QList<Stocktakes::Book> &missing, qsizetype lentDuring);
    static QString missingList(const QList<Stocktakes::Book> &missing);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void start();
    void scan();
    void closeStocktake();
    void askAndClose(const QList<Stocktakes::Book> &missing, const QList<Stocktakes::Book> &lent);
    void closed(qint64 id, bool withdrawn, const std::optional<Stocktakes::Record> &record);
    // Runs work on the worker, the buttons held meanwhile; headline tells its failure.
    void runOnWorker(const QString &headline,
                     std::function<std::function<void()>(Connection &db, const std::atomic_bool &stopping)> work);
    void showState();
    void showClosed();
    void reprint();

    Windows &m_windows;
    std::optional<Stocktakes::Stocktake> m_stocktake;
    QLabel *m_status;
    QPushButton *m_start;
    QPushButton *m_close;
    QLineEdit *m_number;
    QLabel *m_counts;
    QListWidget *m_scans;
    QListWidget *m_closed;
    QPushButton *m_reprint;
    QLabel *m_workingText; // "Porównuję z katalogiem…", while the worker takes a while
    QTimer *m_workingDelay;
    BackgroundWork *m_work;
    QString m_workHeadline;
};

} // namespace Ferolin
