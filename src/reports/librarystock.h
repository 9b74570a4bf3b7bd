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

// The withdrawal register ("Rejestr ubytków"), landscape: a running number,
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
// missing books with their values and the total, and where they were
// withdrawn, the document that did it; places for signatures.
ReportDefinition stocktakeRecordDefinition();
ReportData stocktakeRecordData(const Stocktakes::Header &header, const Stocktakes::Comparison &comparison,
                               bool withdrawn, const QString &documentNumber);
void printStocktakeRecord(const Stocktakes::Header &header, const Stocktakes::Comparison &comparison,
                          bool withdrawn, const QString &documentNumber, QWidget *parent);

// The sum of values as typed ("12,50", "30 zł"): each read as a number of
// złoty with a comma or a point; one that is none counts as nothing.
double valueOf(const QString &value);
QString moneyText(double value);

} // namespace Ferolin::Reports
