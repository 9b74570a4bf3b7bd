#include "loanhistory.h"

#include "datamodule.h"
#include "dateformat.h"
#include "windows.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Ferolin {

QString loanDayText(const QDate &day)
{
    return day.isValid() ? dateText(day) : QStringLiteral("nieznana");
}

LoanHistoryDialog::LoanHistoryDialog(Of of, const QString &caption, const QList<Loans::Loan> &loans, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("loanHistoryDialog"));
    setWindowTitle(QStringLiteral("Historia wypożyczeń"));

    // Both histories show the class the pupil was in on the day of lending:
    // the class of today is the pupils page's.
    const QString classThen = QStringLiteral("Klasa wtedy");
    const QStringList headers = of == Of::Book
        ? QStringList{QStringLiteral("Uczeń"), classThen, QStringLiteral("Wypożyczona"),
                      QStringLiteral("Termin zwrotu"), QStringLiteral("Zwrócona")}
        : QStringList{QStringLiteral("Tytuł"), QStringLiteral("Nr inw."), classThen, QStringLiteral("Wypożyczona"),
                      QStringLiteral("Termin zwrotu"), QStringLiteral("Zwrócona")};
    const int classColumn = int(headers.indexOf(classThen));
    m_table = new QTableWidget(int(loans.size()), int(headers.size()), this);
    m_table->setObjectName(QStringLiteral("loanHistoryGrid"));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->horizontalHeaderItem(classColumn)->setToolTip(QStringLiteral("Klasa ucznia w dniu wypożyczenia"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < headers.size(); ++column)
        m_table->setColumnWidth(column, column <= classColumn ? 110 : 125);

    const QDate today = Loans::today();
    for (int row = 0; row < loans.size(); ++row) {
        const Loans::Loan &loan = loans.at(row);
        QStringList texts = of == Of::Book ? QStringList{loan.pupil, loan.classAtLending}
                                           : QStringList{loan.title, loan.inventoryNumber, loan.classAtLending};
        texts << loanDayText(loan.lent) << dateText(loan.due)
              << (loan.isOpen() ? QStringLiteral("jeszcze nie") : dateText(loan.returned));
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts.at(column));
            if (loan.daysOverdue(today) > 0)
                item->setForeground(overdueLoanText);
            m_table->setItem(row, column, item);
        }
    }

    auto *title = new QLabel(caption, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *empty = new QLabel(QStringLiteral("Brak wypożyczeń."), this);
    empty->setVisible(loans.isEmpty());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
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
    const QList<Loans::Loan> loans = Loans::bookHistory(*windows.ndb->ZConnection1, bookId);
    LoanHistoryDialog dialog(LoanHistoryDialog::Of::Book,
                             QStringLiteral("Wypożyczenia książki „%1”").arg(title), loans, parent);
    dialog.exec();
}

void showPupilLoanHistory(Windows &windows, const QVariant &pupilId, const QString &name, QWidget *parent)
{
    const QList<Loans::Loan> loans = Loans::pupilHistory(*windows.ndb->ZConnection1, pupilId);
    LoanHistoryDialog dialog(LoanHistoryDialog::Of::Pupil, QStringLiteral("Wypożyczenia: %1").arg(name), loans,
                             parent);
    dialog.exec();
}

} // namespace Ferolin
