#pragma once

#include "inventorynumbers.h"
#include "reportdefinition.h"
#include "stocktake.h"
#include "withdrawals.h"

class QWidget;

namespace Ferolin {
class Connection;
}

namespace Ferolin::Reports {

// The library's stock registers as a library keeps them on paper: the
// withdrawal register of a year, the inventory book, and the record of a
// stocktake. Each *Data function gives the rows that its page shows as well.

// The withdrawal register ("Rejestr ubytków"), landscape: the register's
// number each withdrawal was given (with its year over every year),
// the date, the inventory number, author, title, reason, document, the
// reader and how he settled (a reader's loss), the value; the title names
// the year (0: every year), the footer counts the books and their value.
ReportDefinition withdrawalRegisterDefinition();
ReportData withdrawalRegisterData(const QList<Withdrawals::Withdrawal> &withdrawals, int year);
// Column headings of the register, as its page shows them too.
QStringList withdrawalRegisterHeadings();
void printWithdrawalRegister(Connection &db, int year, QWidget *parent);

// The inventory book ("Księga inwentarzowa"), landscape, in inventory
// order: number, date of entry, author, title, publisher and year, value,
// source, and the remarks (a withdrawn book's withdrawal).
ReportDefinition inventoryBookDefinition();
ReportData inventoryBookData(const QList<InventoryNumbers::Entry> &entries);
QStringList inventoryBookHeadings();
void printInventoryBook(Connection &db, QWidget *parent);

// The stocktake's record ("Protokół skontrum"): its dates and counts, the
// missing books with their values and the total (a book returned while the
// stocktake was open said so), then the numbers nobody holds, those scanned
// twice and the books found though recorded as lent; where the missing were
// withdrawn, the document that did it; places for signatures.
ReportDefinition stocktakeRecordDefinition();
ReportData stocktakeRecordData(const Stocktakes::Record &record);
void printStocktakeRecord(const Stocktakes::Record &record, QWidget *parent);
// What the record and the closing question say of a book besides its
// number and title: that a missing one came back while the stocktake was
// open, that one lent meanwhile was lent before or after its scan.
QString stocktakeBookNote(const Stocktakes::Book &book);

// The books' values summed as typed ("1 250,00", "30 zł", Money::grosze);
// an empty one is no value, one that is not a sum is counted apart and the
// total says so, rather than counting it as nothing unseen.
struct ValueTotal
{
    qint64 grosze = 0;
    int unread = 0;

    void add(const QString &value);
    QString text() const;
};

} // namespace Ferolin::Reports
