/*
 * Lets the user withdraw the catalogue's current book from the stock. withdrawCurrentBook checks
 * that a stored book is chosen and not yet withdrawn, then finds who has it: first from the open
 * loans, otherwise from the book's own "wypoz" flag. It then shows the dialog, asks before a
 * reason other than a reader's loss ends a loan, and writes the withdrawal. The dialog itself only
 * collects choices: followReason enables the fields the reason needs, tryAccept refuses a reader's
 * loss without a reader, and withdrawal() gathers the result.
 */
#include "withdrawaldialog.h"

#include "buttonbar.h"
#include "connection.h"
#include "schemarights.h"
#include "dataedits.h"
#include "datamodule.h"
#include "dateformat.h"
#include "errorbox.h"
#include "loans.h"
#include "windows.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace Ferolin {

namespace {

// The book's key, used both to read its id and to read its row again after the write.
const QString bookKeyColumn = QStringLiteral("rid");

// One choosable pupil; classSymbol is empty for a pupil with no class row, because of the left
// join below.
struct Pupil
{
    QVariant id;
    QString name;
    QString classSymbol;
};

// The pupils of today's classes, by name, each with its class.
QList<Pupil> pupilsNow(Connection &db)
{
    // Leaves out graduates (absolwent_rok set) and rows without a name, sorted by name.
    QList<Pupil> pupils;
    db.run(QStringLiteral("select u.rid, u.nazwisko, kl.klasa from %1 u left join klasy kl on kl.id = u.idu "
                          "where u.absolwent_rok is null and u.nazwisko is not null order by u.nazwisko")
               .arg(Schema::pupilsWithoutNotes),
           {}, [&](QSqlQuery &query) {
               while (query.next())
                   pupils.append({query.value(0), query.value(1).toString().trimmed(), query.value(2).toString()});
           });
    return pupils;
}

// For example, "Nowak" in "3b" gives "Nowak (3b)"; with an empty class it gives just "Nowak".
QString pupilText(const QString &name, const QString &classSymbol)
{
    return classSymbol.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, classSymbol);
}

} // namespace

WithdrawalDialog::WithdrawalDialog(Connection &db, const QString &book, const QVariant &borrowerId,
                                   const QString &borrower, const QDate &today, QWidget *parent)
    : QDialog(parent)
    , m_bookOut(!borrower.isEmpty())
{
    setObjectName(QStringLiteral("withdrawalDialog"));
    setWindowTitle(QStringLiteral("Wycofanie książki"));

    auto *bookLabel = new QLabel(book, this);
    bookLabel->setObjectName(QStringLiteral("withdrawnBookLabel"));
    bookLabel->setWordWrap(true);
    bookLabel->setTextFormat(Qt::PlainText);

    m_reason = new QComboBox(this);
    m_reason->setObjectName(QStringLiteral("withdrawalReason"));
    m_reason->addItems(Withdrawals::reasons());
    m_date = new QDateEdit(today, this);
    m_date->setObjectName(QStringLiteral("withdrawalDate"));
    preparePicker(m_date);
    m_date->setDate(today);
    m_document = new QLineEdit(this);
    m_document->setObjectName(QStringLiteral("withdrawalDocument"));
    m_document->setPlaceholderText(QStringLiteral("np. protokół ubytków nr 3/2026"));
    m_pupil = new QComboBox(this);
    m_pupil->setObjectName(QStringLiteral("withdrawalPupil"));
    m_settlement = new QComboBox(this);
    m_settlement->setObjectName(QStringLiteral("withdrawalSettlement"));
    // Index 0 means no settlement; withdrawal() relies on this, storing a settlement only when the
    // index is above 0.
    m_settlement->addItems({QStringLiteral("bez rozliczenia"), Withdrawals::paid, Withdrawals::replaced});

    // A book that is out offers its borrower alone, and followReason keeps the list disabled.
    if (m_bookOut) {
        // The reader who has it is the one who lost it.
        m_pupil->addItem(borrower, borrowerId);
        m_reason->setCurrentText(Withdrawals::lostByReader);
    } else {
        // The empty first item leaves no reader chosen; tryAccept refuses it for a reader's loss.
        // Each pupil also carries its name and class apart from the shown text, under Qt::UserRole
        // + 1.
        m_pupil->addItem(QString());
        for (const Pupil &pupil : pupilsNow(db)) {
            m_pupil->addItem(pupilText(pupil.name, pupil.classSymbol), pupil.id);
            m_pupil->setItemData(m_pupil->count() - 1, QStringList{pupil.name, pupil.classSymbol}, Qt::UserRole + 1);
        }
    }

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("withdrawalProblem"));
    m_problem->setProperty("role", QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_problem->hide();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Powód:"), m_reason);
    form->addRow(QStringLiteral("Data wycofania:"), m_date);
    form->addRow(QStringLiteral("Nr dokumentu:"), m_document);
    form->addRow(QStringLiteral("Czytelnik:"), m_pupil);
    form->addRow(QStringLiteral("Rozliczenie:"), m_settlement);

    auto *buttons = new QDialogButtonBox(this);
    m_withdraw = buttons->addButton(QStringLiteral("Wycofaj"), QDialogButtonBox::AcceptRole);
    m_withdraw->setObjectName(QStringLiteral("withdrawButton"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("withdrawCancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &WithdrawalDialog::tryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bookLabel);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    setMinimumWidth(460);

    connect(m_reason, &QComboBox::currentTextChanged, this, &WithdrawalDialog::followReason);
    // Sets the first enabled state, since the reason chosen above was set before the signal was
    // connected.
    followReason();
}

void WithdrawalDialog::followReason()
{
    const bool byReader = m_reason->currentText() == Withdrawals::lostByReader;
    m_pupil->setEnabled(byReader && !m_bookOut);
    m_settlement->setEnabled(byReader);
}

void WithdrawalDialog::tryAccept()
{
    // Checks the shown text, so a book that is out always passes: its only item is the non-empty
    // borrower. On failure the dialog stays open with the problem shown.
    if (m_reason->currentText() == Withdrawals::lostByReader && m_pupil->currentText().trimmed().isEmpty()) {
        m_problem->setText(QStringLiteral("Wybierz czytelnika, który zagubił książkę."));
        m_problem->show();
        return;
    }
    accept();
}

Withdrawals::Withdrawal WithdrawalDialog::withdrawal() const
{
    Withdrawals::Withdrawal w;
    w.reason = m_reason->currentText();
    w.date = m_date->date();
    w.documentNumber = m_document->text().trimmed();
    // For other reasons, the reader, class and settlement stay empty even if they were chosen
    // before the reason changed.
    if (w.reason == Withdrawals::lostByReader) {
        w.pupilId = m_pupil->currentData();
        const QStringList parts = m_pupil->currentData(Qt::UserRole + 1).toStringList();
        // The borrower's single item has no name and class list, so the pupil falls back to the
        // shown text (e.g. "Nowak (3b)"). withdrawCurrentBook replaces it with the plain name.
        w.pupil = parts.value(0, m_pupil->currentText());
        w.classSymbol = parts.value(1);
        w.settlement = m_settlement->currentIndex() > 0 ? m_settlement->currentText() : QString();
    }
    return w;
}

bool withdrawCurrentBook(Windows &windows, QWidget *parent)
{
    DataSet *books = windows.ndb->qksiazki;
    // Refused when the list is closed, has no current row, or holds a new row not yet stored.
    if (!books->isActive() || books->currentRow() < 0 || books->state() == DataSet::State::Insert) {
        showMessage(QStringLiteral("Wybierz w katalogu książkę, którą chcesz wycofać."));
        return false;
    }
    const QVariant bookId = books->value(bookKeyColumn);
    const QVariant withdrawnOn = books->value(Withdrawals::withdrawnColumn);
    if (Withdrawals::isWithdrawn(withdrawnOn)) {
        showMessage(QStringLiteral("Ta książka została już wycofana z księgozbioru %1.")
                        .arg(dateText(withdrawnOn.toDate())));
        return false;
    }
    Connection &db = *windows.ndb->ZConnection1;
    // Who has it, as the register knows: the reader who lost it.
    const QList<Loans::Loan> open = Loans::openLoansOfBook(db, bookId);
    QVariant borrowerId;
    QString borrower;
    QString borrowerClass;
    // Only the first open loan is used. Without any open loan, the book's flag and "wypozyczyl"
    // name stand in, leaving the id null and the class empty.
    if (!open.isEmpty()) {
        borrowerId = open.first().pupilId;
        borrower = open.first().pupil;
        borrowerClass = open.first().classSymbol;
    } else if (books->value(QStringLiteral("wypoz")).toInt() == 1) {
        borrower = books->value(QStringLiteral("wypozyczyl")).toString();
    }
    const QString number = books->value(QStringLiteral("nrinw")).toString().trimmed();
    // For example, title "Lalka" with number "12" gives „Lalka”, nr inw. 12; with no number, the
    // title alone.
    const QString description = QStringLiteral("„%1”%2").arg(
        books->value(QStringLiteral("tytul")).toString(), number.isEmpty() ? QString() : QStringLiteral(", nr inw. ") + number);
    WithdrawalDialog dialog(db, description, borrowerId, borrower.isEmpty() ? QString() : pupilText(borrower, borrowerClass),
                            Loans::today(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Withdrawals::Withdrawal withdrawal = dialog.withdrawal();
    withdrawal.bookId = bookId;
    const bool out = !borrower.isEmpty();
    // Stores the name and class separately rather than the combined text the dialog showed.
    if (out && withdrawal.reason == Withdrawals::lostByReader) {
        withdrawal.pupil = borrower;
        withdrawal.classSymbol = borrowerClass;
    }
    // Any other reason for a book that is out ends its loan: asked first.
    if (out && withdrawal.reason != Withdrawals::lostByReader
        && !windows.confirm(QStringLiteral("Ta książka jest wypożyczona: %1. Wycofanie zakończy jej wypożyczenie "
                                           "(„%2”). Wycofać ją?")
                                .arg(pupilText(borrower, borrowerClass), withdrawal.reason)))
        return false;
    // Passing out tells the write to end the book's loan.
    Withdrawals::withdraw(db, withdrawal, out);
    // The catalogue's row as the file holds it now.
    books->rereadHeldRow(bookKeyColumn, bookId);
    return true;
}

} // namespace Ferolin
