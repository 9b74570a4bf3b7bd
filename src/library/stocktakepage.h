#pragma once

#include "stocktake.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Ferolin {

class Windows;

// "Skontrum": the stocktake. "Rozpocznij skontrum" starts one, or goes on
// with the one in progress ("Wznów skontrum"), on this computer or another;
// the field "Numer inwentarzowy" takes a number typed or scanned, ended by
// Enter, and the counts and the list of scans follow each one at once. A
// number nobody holds, a withdrawn book's or one scanned again is said in the
// list with a sound. "Zakończ skontrum" closes it, listing the missing books
// and offering to withdraw them as lost, and shows its record ("Protokół
// skontrum"). The stocktakes closed stay listed below, each record to be
// printed again ("Drukuj protokół").
class StocktakePage : public QWidget
{
    Q_OBJECT

public:
    explicit StocktakePage(Windows &windows, QWidget *parent = nullptr);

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
};

} // namespace Ferolin
