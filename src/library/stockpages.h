#pragma once

#include "withdrawals.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace Ferolin {

class Windows;

// Rows of texts for a table view, as a printed list has them.
class TextTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Columns of rightAligned (amounts) show as a register prints them.
    void setRows(const QStringList &headings, const QList<QStringList> &rows, const QList<int> &rightAligned = {});
    const QList<QStringList> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_headings;
    QList<QStringList> m_rows;
    QList<int> m_rightAligned;
};

// A page of the library tab that shows a register read from the database,
// read anew each time it is shown and when another computer changes its
// tables, with a button that prints it.
class RegisterPage : public QWidget
{
    Q_OBJECT

public:
    QTableView *table() const { return m_table; }
    TextTableModel *model() const { return m_model; }
    QPushButton *printButton() const { return m_print; }
    QLabel *summaryLabel() const { return m_summary; }

    // Reads the register again.
    virtual void reload() = 0;

protected:
    RegisterPage(Windows &windows, const QString &name, const QString &printCaption, const QStringList &tables,
                 QWidget *parent);
    void showEvent(QShowEvent *event) override;
    virtual void print() = 0;
    // Above the table, beside the summary.
    void addToTopBar(QWidget *widget);
    // Shows the register's rows, amounts ("Wartość") on the right, each
    // column as wide as its texts up to a limit (a longer text is cut with
    // "…" and shown whole on the pointer) and the title's column taking
    // the room left, so that no column runs off the page.
    void showRows(const QStringList &headings, const QList<QStringList> &rows);

    Windows &m_windows;

private:
    QTableView *m_table;
    TextTableModel *m_model;
    QPushButton *m_print;
    QLabel *m_summary;
    QWidget *m_topBar;
};

// "Ubytki": the withdrawal register of a year ("Rok"), newest year first,
// printable as the register. "Anuluj ubytek" cancels the withdrawal
// selected when its book is found again: the book returns to the stock and
// the line stays, marked cancelled.
class WithdrawalsPage : public RegisterPage
{
    Q_OBJECT

public:
    WithdrawalsPage(Windows &windows, QWidget *parent = nullptr);
    QComboBox *yearList() const { return m_year; }
    QPushButton *cancelButton() const { return m_cancel; }
    void reload() override;

protected:
    void print() override;

private:
    int chosenYear() const;
    void cancelChosen();
    QComboBox *m_year;
    QPushButton *m_cancel;
    QList<Withdrawals::Withdrawal> m_shown; // the table's rows
};

// "Księga inwentarzowa": every book in inventory-number order, withdrawn
// ones with their withdrawal, printable as the inventory book.
class InventoryBookPage : public RegisterPage
{
    Q_OBJECT

public:
    InventoryBookPage(Windows &windows, QWidget *parent = nullptr);
    void reload() override;

protected:
    void print() override;
};

} // namespace Ferolin
