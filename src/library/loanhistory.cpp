/*
 * Shows the loans of one book or one pupil in a modal table window. The two free functions read
 * the history through the main connection, build a LoanHistoryDialog with a caption and run it
 * with exec(). The dialog's columns depend on whether it is a book's history (who had it) or a
 * pupil's (which books), and a note under the table appears only when there are no loans.
 */
#include "loanhistory.h"

#include "datamodule.h"
#include "loantablemodel.h"
#include "windows.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace Ferolin {

// The loans are given in and shown as they come; the dialog reads nothing itself.
LoanHistoryDialog::LoanHistoryDialog(Of of, const QString &caption, const QList<Loans::Loan> &loans, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("loanHistoryDialog"));
    setWindowTitle(QStringLiteral("Historia wypożyczeń"));

    // Both histories show the class the pupil was in on the day of lending:
    // the class of today is the pupils page's.
    const QString classThen = QStringLiteral("Klasa wtedy");
    using Field = LoanTableModel::Field;
    // A book's history names the pupil, a pupil's history names the title and inventory number;
    // the class, dates and return columns follow in both.
    QList<LoanTableModel::Column> columns;
    if (of == Of::Book)
        columns << LoanTableModel::Column{Field::Pupil, QStringLiteral("Uczeń")};
    else
        columns << LoanTableModel::Column{Field::Title, QStringLiteral("Tytuł")}
                << LoanTableModel::Column{Field::InventoryNumber, QStringLiteral("Nr inw.")};
    // The position of the class column: 1 in a book's history, 2 in a pupil's.
    const int classColumn = int(columns.size());
    columns << LoanTableModel::Column{Field::ClassAtLending, classThen,
                                      QStringLiteral("Klasa ucznia w dniu wypożyczenia")}
            << LoanTableModel::Column{Field::Lent, QStringLiteral("Wypożyczona")}
            << LoanTableModel::Column{Field::Due, QStringLiteral("Termin zwrotu")}
            << LoanTableModel::Column{Field::Returned, QStringLiteral("Zwrócona")};
    auto *model = new LoanTableModel(columns, LoanTableModel::Marking::Text, this);
    model->setLoans(loans, Loans::today());

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("loanHistoryGrid"));
    m_table->setModel(model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    // The first column (pupil or title) takes up whatever width is left.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The leading columns up to the class take 110 and the date columns 125. A book's history has
    // 5 columns, so column 1 (class) gets 110 and 2–4 get 125; a pupil's has 6, so columns 1–2 get
    // 110 and 3–5 get 125.
    for (int column = 1; column < columns.size(); ++column)
        m_table->setColumnWidth(column, column <= classColumn ? 110 : 125);

    auto *title = new QLabel(caption, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *empty = new QLabel(QStringLiteral("Brak wypożyczeń."), this);
    // Shown only for an empty history; the empty table stays in the layout either way.
    empty->setVisible(loans.isEmpty());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
    // Close is the dialog box's reject role, so it ends exec() with Rejected; nothing is returned
    // to the callers.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_table, 1);
    layout->addWidget(empty);
    layout->addWidget(buttons);
    resize(900, 420);
}

void showBookLoanHistory(Windows &windows, qint64 bookId, const QString &title, QWidget *parent)
{
    // The history is read before the dialog is built, so the window opens with its rows already in
    // place.
    const QList<Loans::Loan> loans = Loans::bookHistory(*windows.ndb->ZConnection1, bookId);
    LoanHistoryDialog dialog(LoanHistoryDialog::Of::Book,
                             QStringLiteral("Wypożyczenia książki „%1”").arg(title), loans, parent);
    dialog.exec();
}

void showPupilLoanHistory(Windows &windows, const QVariant &pupilId, const QString &name, QWidget *parent)
{
    // The pupil id is passed on as it comes, as a QVariant, to the pupil's history read.
    const QList<Loans::Loan> loans = Loans::pupilHistory(*windows.ndb->ZConnection1, pupilId);
    LoanHistoryDialog dialog(LoanHistoryDialog::Of::Pupil, QStringLiteral("Wypożyczenia: %1").arg(name), loans,
                             parent);
    dialog.exec();
}

} // namespace Ferolin
