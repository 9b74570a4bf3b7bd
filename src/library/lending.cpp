#include "lending.h"

#include "catalogueload.h"
#include "connection.h"
#include "dataedits.h"
#include "datagrid.h"
#include "datamodule.h"
#include "dateformat.h"
#include "errorbox.h"
#include "loans.h"
#include "loansettings.h"
#include "questions.h"
#include "thenalways.h"
#include "transaction.h"
#include "windows.h"
#include "withdrawals.h"
#include "sheetexport.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

const QString lentColumn = QStringLiteral("wypoz");
const QString borrowerColumn = QStringLiteral("wypozyczyl");
const QString bookKeyColumn = QStringLiteral("rid");
const QString pupilKeyColumn = QStringLiteral("rid");

bool hasRecord(const DataSet *dataSet)
{
    return dataSet->isActive() && dataSet->currentRow() >= 0;
}

bool isLent(const DataSet *books)
{
    const QVariant lent = books->value(lentColumn);
    return !lent.isNull() && lent.toLongLong() == 1;
}

// Writes the book's loan columns and the register's rows in one
// transaction: the book and its loans never disagree. Should the database
// refuse either, the book is back as stored, and the error goes on to the
// caller. A claim that fails (claimBook) writes nothing and returns false.
bool storeLoan(DataSet *books, const QVariant &lent, const QString &borrower,
               const std::function<void(Connection &)> &registerLoan,
               const std::function<bool(Connection &)> &claim = {})
{
    Connection &db = *books->connection();
    Transaction transaction(&db);
    if (claim && !claim(db))
        return false;
    books->edit();
    books->setValue(borrowerColumn, borrower);
    books->setValue(lentColumn, lent);
    books->applyUpdates();
    registerLoan(db);
    transaction.commit();
    return true;
}

// Who has the book, from its open loans: "Nowak Jan, klasa 2a"; the book's
// own mark when its loan is missing.
QString borrowersOf(Connection &db, const QVariant &bookId, const DataSet *books)
{
    QStringList borrowers;
    for (const Loans::Loan &loan : Loans::openLoansOfBook(db, bookId))
        borrowers << (loan.classSymbol.isEmpty() ? loan.pupil
                                                 : QStringLiteral("%1, klasa %2").arg(loan.pupil, loan.classSymbol));
    if (borrowers.isEmpty() && isLent(books))
        borrowers << books->value(borrowerColumn).toString();
    return borrowers.join(QStringLiteral("; "));
}

QString classSymbol(Connection &db, const QVariant &classId)
{
    QString symbol;
    if (classId.isNull())
        return symbol;
    db.run(QStringLiteral("select klasa from klasy where id = ?"), {classId}, [&](QSqlQuery &query) {
        if (query.next())
            symbol = query.value(0).toString();
    });
    return symbol;
}

} // namespace

QString LendingMessages::lendAgain(const QString &borrower, const QString &pupil)
{
    return QStringLiteral("Ta książka jest wypożyczona: %1. Czy wypożyczyć ją uczniowi %2?").arg(borrower, pupil);
}

QString LendingMessages::alreadyLent(const QString &borrowers)
{
    return QStringLiteral("Ta książka jest już wypożyczona: %1.").arg(borrowers);
}

QString LendingMessages::deleteRefusedBookOut(const QString &borrowers)
{
    // A book once lent is never deleted (its loans name it): it leaves the
    // stock by a withdrawal, which a book still out allows as a reader's loss.
    return QStringLiteral("Ta książka jest wypożyczona: %1. Książki, którą wypożyczano, nie usuwa się, także po "
                          "zwrocie: gdy ubędzie z księgozbioru, wycofaj ją przyciskiem „Wycofaj książkę”.")
        .arg(borrowers);
}

bool lendCurrentBook(Windows &windows, const QDate &due)
{
    DataSet *books = windows.ndb->qksiazki;
    DataSet *pupils = windows.ndb->quczniowie;

    // A loan needs both ends: a book, and a pupil whose name it can keep.
    if (!hasRecord(books) || books->state() == DataSet::State::Insert) {
        showMessage(LendingMessages::noBook);
        return false;
    }
    if (Withdrawals::isWithdrawn(books->value(Withdrawals::withdrawnColumn))) {
        showMessage(LendingMessages::withdrawn);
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
    const bool lentAsRead = isLent(books);
    const QString borrowerAsRead = books->value(borrowerColumn).toString();
    if (lentAsRead && !windows.confirm(LendingMessages::lendAgain(borrowerAsRead, pupil)))
        return false;

    const QVariant bookId = books->value(bookKeyColumn);
    const QVariant pupilId = pupils->value(pupilKeyColumn);
    const QVariant classId = pupils->value(QStringLiteral("idu"));
    const QDate today = Loans::today();
    const bool lent = storeLoan(
        books, 1, pupil,
        [&](Connection &db) {
            // A book lent again goes from one pupil to the other today.
            Loans::closeOpenLoans(db, bookId, today);
            Loans::openLoan(db, bookId, pupilId, pupil, classSymbol(db, classId), today, due);
        },
        [&](Connection &db) { return Loans::claimBook(db, bookId, lentAsRead, borrowerAsRead); });
    if (lent)
        return true;
    // Another desk was first: the book as it is now, and who has it.
    const std::optional<QVariantList> now = books->readStoredRecord();
    books->takeStored(now);
    if (!now)
        showMessage(LendingMessages::deletedMeanwhile);
    else if (Withdrawals::isWithdrawn(books->value(Withdrawals::withdrawnColumn)))
        showMessage(LendingMessages::withdrawn);
    else if (isLent(books))
        showMessage(LendingMessages::alreadyLent(borrowersOf(*books->connection(), bookId, books)));
    else
        showMessage(LendingMessages::returnedMeanwhile);
    return false;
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
    const QVariant bookId = books->value(bookKeyColumn);
    storeLoan(books, 0, QStringLiteral(""),
              [&](Connection &db) { Loans::closeOpenLoans(db, bookId, Loans::today()); });
    showMessage(LendingMessages::returned);
}

void deleteCurrentBook(Windows &windows)
{
    DataModule &ndb = *windows.ndb;
    DataSet *books = ndb.qksiazki;
    // With no stored book the data layer refuses in its own words.
    if (!hasRecord(books) || books->state() == DataSet::State::Insert) {
        windows.confirmAndDelete(Questions::deleteBook, books);
        return;
    }
    const QVariant bookId = books->value(bookKeyColumn);
    Connection &db = *ndb.ZConnection1;
    if (const QString borrowers = borrowersOf(db, bookId, books); !borrowers.isEmpty()) {
        showMessage(LendingMessages::deleteRefusedBookOut(borrowers));
        return;
    }
    if (!Withdrawals::enteredByMistake(db, bookId, Loans::today())) {
        showMessage(LendingMessages::deleteRefusedNotAMistake);
        return;
    }
    if (!windows.confirm(Questions::deleteBook))
        return;
    Transaction transaction(&db);
    Loans::keepBookInLoans(db, bookId);
    books->remove();
    transaction.commit();
}

void returnLoanedBook(Windows &windows, qint64 bookId)
{
    DataSet *books = windows.ndb->qksiazki;
    const QDate today = Loans::today();
    const int shown = books->isActive() ? books->currentRow() : -1;
    bool backOnShelf = true;
    // The book as the catalogue shows it is written through its row, so the
    // grid agrees with the file; a book the catalogue does not list now is
    // written directly.
    if (books->isActive() && books->locate(bookKeyColumn, bookId) >= 0) {
        thenAlways(
            [&] {
                storeLoan(books, 0, QStringLiteral(""),
                          [&](Connection &db) { Loans::closeOpenLoans(db, bookId, today); });
            },
            [&] {
                if (shown >= 0 && shown < books->recordCount())
                    books->moveTo(shown);
            });
    } else {
        Connection &db = *windows.ndb->ZConnection1;
        Transaction transaction(&db);
        // A book deleted from the catalogue cannot come back to the shelf;
        // its loan ends all the same.
        backOnShelf = Loans::markBook(db, bookId, false);
        Loans::closeOpenLoans(db, bookId, today);
        transaction.commit();
        // The catalogue may hold the book without showing it now: its
        // searches must find it back on the shelf.
        if (books->isActive() && backOnShelf)
            books->rereadHeldRow(bookKeyColumn, bookId);
    }
    showMessage(backOnShelf ? LendingMessages::returned : LendingMessages::returnedBookGone);
}

LendDialog::LendDialog(Windows &windows)
    : RecordDialog(QStringLiteral("Form18"), QStringLiteral("  Wybierz osobę"), windows.ndb->quczniowie,
                   Confirming::ModalResult, Cancelling::ModalResult, QStringLiteral("OK"))
    , m_windows(windows)
{
    // Which book "OK" lends, in sight while another is chosen in the catalogue.
    m_bookLabel = new QLabel(body());
    m_bookLabel->setObjectName(QStringLiteral("lentBookLabel"));
    m_bookLabel->setWordWrap(true);
    m_bookLabel->setTextFormat(Qt::PlainText);
    DataSet *books = windows.ndb->qksiazki;
    for (const auto signal : {&DataSet::currentChanged, &DataSet::rowChanged})
        connect(books, signal, this, [this] { showBook(); });
    connect(books, &DataSet::rowsReset, this, &LendDialog::showBook);

    m_pupilGrid = new DataGrid(body());
    offerSaveAsSheet(m_pupilGrid, QStringLiteral("uczniowie"));
    m_pupilGrid->setObjectName(QStringLiteral("DBAdvGrid1"));
    m_pupilGrid->setDataSource(windows.ndb->DataSource11);
    m_pupilGrid->addColumn(QStringLiteral("nazwisko"), QStringLiteral("Uczeń"), 0, Qt::AlignHCenter);
    QFont bold = m_pupilGrid->horizontalHeader()->font();
    bold.setBold(true);
    m_pupilGrid->horizontalHeader()->setFont(bold);

    m_dueDateEdit = new QDateEdit(body());
    m_dueDateEdit->setObjectName(QStringLiteral("dueDateEdit"));
    preparePicker(m_dueDateEdit);
    auto *dueLabel = new QLabel(QStringLiteral("Termin zwrotu"), body());
    dueLabel->setBuddy(m_dueDateEdit);
    auto *due = new QHBoxLayout;
    due->addWidget(dueLabel);
    due->addWidget(m_dueDateEdit);
    due->addStretch();

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 12, 12, 4);
    layout->addWidget(m_bookLabel);
    layout->addWidget(m_pupilGrid);
    layout->addLayout(due);
    resize(380, 460);
}

void LendDialog::showBook()
{
    if (!isVisible())
        return;
    const DataSet *books = m_windows.ndb->qksiazki;
    if (!hasRecord(books) || books->state() == DataSet::State::Insert) {
        m_bookLabel->setText(QStringLiteral("Książka: nie wybrano"));
        return;
    }
    const QString number = books->value(QStringLiteral("nrinw")).toString().trimmed();
    m_bookLabel->setText(QStringLiteral("Książka: „%1”").arg(books->value(QStringLiteral("tytul")).toString())
                         + (number.isEmpty() ? QString() : QStringLiteral(", nr inw. ") + number));
}

QDate LendDialog::dueDate() const
{
    return m_dueDateEdit->date();
}

void LendDialog::showOrRaise()
{
    if (!isVisible()) {
        // Each lending starts from today and the loan period set in the options.
        const QDate today = Loans::today();
        m_dueDateEdit->setMinimumDate(today);
        m_dueDateEdit->setDate(today.addDays(loanPeriodDays(*m_windows.ndb->ZConnection1)));
        // Above the main window, which stays usable: choosing another book
        // or class there must not hide the window whose "OK" lends.
        m_windows.showAboveMainWindow(this);
        showBook();
        return;
    }
    raise();
    activateWindow();
}

void LendDialog::confirm()
{
    // The window may outlive a read of the catalogue and the pupils anew
    // (after a restore), and it lends the book current once a typed search
    // has shown its books.
    const QString headline = QStringLiteral("Nie udało się wypożyczyć książki.");
    whenRead(m_windows.ndb->pupilsRead(), this, QStringLiteral("lend"), headline, [this, headline] {
        whenBooksShown(m_windows, this, QStringLiteral("lend"), headline, [this] {
            if (lendCurrentBook(m_windows, dueDate())) {
                done(ResultYes);
                emit lent();
            }
        });
    });
}

} // namespace Ferolin
