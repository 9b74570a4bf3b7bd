#include "lending.h"

#include "datagrid.h"
#include "datamodule.h"
#include "errorbox.h"
#include "transaction.h"
#include "windows.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

const QString lentColumn = QStringLiteral("wypoz");
const QString borrowerColumn = QStringLiteral("wypozyczyl");

bool hasRecord(const DataSet *dataSet)
{
    return dataSet->isActive() && dataSet->currentRow() >= 0;
}

bool isLent(const DataSet *books)
{
    const QVariant lent = books->value(lentColumn);
    return !lent.isNull() && lent.toLongLong() == 1;
}

// Writes the book's loan columns and stores them in one transaction, which
// a register of loans would join. Should the database refuse, the book is
// back as stored, and the error goes on to the caller.
void storeLoan(DataSet *books, const QVariant &lent, const QString &borrower)
{
    Transaction transaction(books->connection());
    books->edit();
    books->setValue(borrowerColumn, borrower);
    books->setValue(lentColumn, lent);
    books->applyUpdates();
    transaction.commit();
}

} // namespace

QString LendingMessages::lendAgain(const QString &borrower, const QString &pupil)
{
    return QStringLiteral("Ta książka jest wypożyczona: %1. Czy wypożyczyć ją uczniowi %2?").arg(borrower, pupil);
}

bool lendCurrentBook(Windows &windows)
{
    DataSet *books = windows.ndb->qksiazki;
    DataSet *pupils = windows.ndb->quczniowie;

    // A loan needs both ends: a book, and a pupil whose name it can keep.
    if (!hasRecord(books) || books->state() == DataSet::State::Insert) {
        showMessage(LendingMessages::noBook);
        return false;
    }
    if (!hasRecord(pupils) || pupils->state() == DataSet::State::Insert) {
        showMessage(LendingMessages::noPupil);
        return false;
    }
    const QString pupil = pupils->value(QStringLiteral("nazwisko")).toString().trimmed();
    if (pupil.isEmpty()) {
        showMessage(LendingMessages::pupilWithoutName);
        return false;
    }
    // Who has the book is never overwritten unseen.
    if (isLent(books)
        && !windows.confirm(LendingMessages::lendAgain(books->value(borrowerColumn).toString(), pupil)))
        return false;

    storeLoan(books, 1, pupil);
    return true;
}

void returnCurrentBook(Windows &windows)
{
    DataSet *books = windows.ndb->qksiazki;
    if (!hasRecord(books) || books->state() == DataSet::State::Insert) {
        showMessage(LendingMessages::noBookToReturn);
        return;
    }
    if (!isLent(books)) {
        showMessage(LendingMessages::notLent);
        return;
    }
    storeLoan(books, 0, QStringLiteral(""));
    showMessage(LendingMessages::returned);
}

LendDialog::LendDialog(Windows &windows)
    : RecordDialog(QStringLiteral("Form18"), QStringLiteral("  Wybierz osobę"), windows.ndb->quczniowie,
                   Confirming::ModalResult, Cancelling::ModalResult, QStringLiteral("OK"))
    , m_windows(windows)
{
    m_pupilGrid = new DataGrid(body());
    m_pupilGrid->setObjectName(QStringLiteral("DBAdvGrid1"));
    m_pupilGrid->setDataSource(windows.ndb->DataSource11);
    m_pupilGrid->addColumn(QStringLiteral("nazwisko"), QStringLiteral("Uczeń"), 0, Qt::AlignHCenter);
    QFont bold = m_pupilGrid->horizontalHeader()->font();
    bold.setBold(true);
    m_pupilGrid->horizontalHeader()->setFont(bold);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 12, 12, 4);
    layout->addWidget(m_pupilGrid);
    resize(380, 440);
}

void LendDialog::showOrRaise()
{
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void LendDialog::confirm()
{
    guard([this] {
        if (lendCurrentBook(m_windows))
            done(ResultYes);
    });
}

} // namespace Ferolin
