/*
 * Builds three library reports: the withdrawal register, the inventory book and the stocktake
 * record. Each is a ReportDefinition of bands and cells together with a ReportData of string rows
 * and title values, which LaidOutReport lays out and showReport previews. tableReport gives all
 * three their shared shape, one framed heading cell and one detail cell per column, where detail
 * cell i shows row field i. The *Data functions turn records into rows in column order and total
 * money through ValueTotal, which skips blank values and counts those that are not amounts. The
 * *Headings functions read the column headings back out of the definitions.
 */
#include "librarystock.h"

#include "connection.h"
#include "countedtext.h"
#include "dateformat.h"
#include "moneytext.h"
#include "reportlayout.h"
#include "reportpreview.h"


namespace Ferolin::Reports {

namespace {

constexpr Qt::Alignment leftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment rightMiddle = Qt::AlignRight | Qt::AlignVCenter;
const TextStyle titleStyle{12, true};
const TextStyle plainStyle{9, false};
const TextStyle smallStyle{8, false};

// Width in the report's units; the alignment is the detail cells', while the headings are always
// centred.
struct Column
{
    qreal width;
    QString heading;
    Qt::Alignment alignment;
};

// A list of framed columns side by side, a row of text each, headed on
// every page, each page numbered. The title's field 0 follows its text. A
// row has room for two lines: a register shows a long title, publisher or
// document number whole where it can, and ends it with "…" where not.
ReportDefinition tableReport(const QString &name, QPageLayout::Orientation orientation, const QString &title,
                             const QList<Column> &columns, qreal rowHeight = 9)
{
    // The title spans the printable width and shows field 0 after its text; headings carry field
    // -1, plain text only.
    ReportDefinition report;
    report.name = name;
    report.orientation = orientation;
    const qreal width = report.printableArea().width();
    report.title = Band{10, {cell(0, 0, width, 8, title, 0, titleStyle, centred, false, false, false)}};
    report.headings = Band{8, {}};
    report.detail = Band{rowHeight, {}};
    report.headingsOnEveryPage = true;
    report.numberedPages = true;
    // Columns sit side by side from left 0, each starting where the last ended: the inventory
    // book's widths 16+20+38+58+40+17+26+62 end at 277, the width its footer cell spans.
    qreal left = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const Column &column = columns.at(i);
        report.headings->cells.append(
            cell(left, 0, column.width, 8, column.heading, -1, smallStyle, centred, true, true, true));
        report.detail.cells.append(
            cell(left, 0, column.width, rowHeight, {}, i, plainStyle, column.alignment, true, false, true));
        left += column.width;
    }
    return report;
}

// Reads the heading cells in column order; tableReport always fills the headings band, so it is
// set here.
QStringList headingsOf(const ReportDefinition &report)
{
    QStringList headings;
    for (const CellTemplate &heading : report.headings->cells)
        headings << heading.text;
    return headings;
}

QString entriesText(qsizetype count)
{
    return countedText(count, QStringLiteral("pozycja"), QStringLiteral("pozycje"), QStringLiteral("pozycji"));
}

// A year of 0 or below stands for every year, and the title says so.
QString yearTitle(int year)
{
    return year > 0 ? QStringLiteral("rok %1").arg(year) : QStringLiteral("wszystkie lata");
}

} // namespace

// Blank values are neither summed nor counted; a value Money::grosze cannot read adds to unread
// instead of the sum.
void ValueTotal::add(const QString &value)
{
    if (value.trimmed().isEmpty())
        return;
    if (const std::optional<qint64> sum = Money::grosze(value))
        grosze += *sum;
    else
        ++unread;
}

// With two unreadable values the text is the sum followed by "(bez 2 wartości, które nie są
// kwotą)", so the total never hides what it left out.
QString ValueTotal::text() const
{
    const QString sum = Money::text(grosze);
    if (unread == 0)
        return sum;
    return QStringLiteral("%1 (bez %2 wartości, które nie są kwotą)").arg(sum).arg(unread);
}

ReportDefinition withdrawalRegisterDefinition()
{
    ReportDefinition report = tableReport(
        QStringLiteral("Rejestr ubytków"), QPageLayout::Landscape, QStringLiteral("Rejestr ubytków – "),
        {{14, QStringLiteral("Lp."), centred}, // "12/2025" over every year
         {20, QStringLiteral("Data"), centred},
         {18, QStringLiteral("Nr inw."), centred},
         {38, QStringLiteral("Autor"), leftMiddle},
         {43, QStringLiteral("Tytuł"), leftMiddle},
         {44, QStringLiteral("Powód"), leftMiddle},
         {38, QStringLiteral("Nr dokumentu"), leftMiddle},
         {44, QStringLiteral("Czytelnik, rozliczenie"), leftMiddle},
         {18, QStringLiteral("Wartość"), rightMiddle}},
        // Three lines: a reader's loss cancelled says so under its reason.
        13);
    // The footer's field indexes the title values, here 1: the count and value line built by
    // withdrawalRegisterData.
    report.footer = Band{10, {cell(0, 2, 277, 7, QStringLiteral("Razem: "), 1, plainStyle, leftMiddle, false, false,
                                   false)}};
    return report;
}

QStringList withdrawalRegisterHeadings()
{
    return headingsOf(withdrawalRegisterDefinition());
}

// Each row holds nine strings in the order of the register's nine columns; the total leaves out
// cancelled withdrawals.
ReportData withdrawalRegisterData(const QList<Withdrawals::Withdrawal> &withdrawals, int year)
{
    ReportData data;
    ValueTotal total;
    int cancelled = 0;
    for (const Withdrawals::Withdrawal &w : withdrawals) {
        // The reader reads pupil, then " (class)", then ", settlement": with a class and a
        // settlement, "pupil (class), settlement"; with only a settlement, just the settlement.
        QString reader = w.pupil;
        if (!w.classSymbol.isEmpty())
            reader += QStringLiteral(" (%1)").arg(w.classSymbol);
        if (!w.settlement.isEmpty())
            reader += (reader.isEmpty() ? QString() : QStringLiteral(", ")) + w.settlement;
        // Numbers are a year's: over every year each shows its year.
        const QString number = year > 0 ? QString::number(w.number)
                                        : QStringLiteral("%1/%2").arg(w.number).arg(w.date.year());
        // A cancelled one keeps its line and number, counted apart.
        QString reason = w.reason;
        // A cancelled withdrawal's reason gains " – anulowano" and its date, and its value is left
        // out of the total.
        if (w.cancelled.isValid()) {
            reason += QStringLiteral(" – anulowano %1").arg(dateText(w.cancelled));
            ++cancelled;
        } else {
            total.add(w.value);
        }
        data.rows.append({number, dateText(w.date), w.inventoryNumber, w.author, w.title, reason, w.documentNumber,
                          reader, w.value});
    }
    // Ten withdrawals with two cancelled give "10 poz. (anulowane: 2)": the count includes the
    // cancelled ones, while the value sums only the other eight.
    const QString positions = cancelled > 0 ? QStringLiteral("%1 poz. (anulowane: %2)").arg(withdrawals.size()).arg(cancelled)
                                            : QStringLiteral("%1 poz.").arg(withdrawals.size());
    data.titleValues = {yearTitle(year), QStringLiteral("%1, wartość %2").arg(positions, total.text())};
    return data;
}

// The year goes both to the query and to the title, so 0 or below lists and names every year.
void printWithdrawalRegister(Connection &db, int year, QWidget *parent)
{
    auto report = std::make_unique<LaidOutReport>(withdrawalRegisterDefinition(),
                                                  withdrawalRegisterData(Withdrawals::registerOfYear(db, year), year));
    showReport(std::move(report), QStringLiteral("Rejestr ubytków ") + yearTitle(year), parent);
}

// Eight columns over the landscape page's 277 width; the footer again shows title value 1 after
// "Razem: ".
ReportDefinition inventoryBookDefinition()
{
    ReportDefinition report = tableReport(
        QStringLiteral("Księga inwentarzowa"), QPageLayout::Landscape, QStringLiteral("Księga inwentarzowa – stan na "),
        {{16, QStringLiteral("Nr inw."), centred},
         {20, QStringLiteral("Data wpisu"), centred},
         {38, QStringLiteral("Autor"), leftMiddle},
         {58, QStringLiteral("Tytuł"), leftMiddle},
         {40, QStringLiteral("Wydawnictwo, rok"), leftMiddle},
         {17, QStringLiteral("Wartość"), rightMiddle},
         {26, QStringLiteral("Źródło"), leftMiddle},
         {62, QStringLiteral("Uwagi (ubytek)"), leftMiddle}});
    report.footer = Band{10, {cell(0, 2, 277, 7, QStringLiteral("Razem: "), 1, plainStyle, leftMiddle, false, false,
                                   false)}};
    return report;
}

QStringList inventoryBookHeadings()
{
    return headingsOf(inventoryBookDefinition());
}

// Each row holds the eight columns' strings in their order; title value 0 is today's date, which
// follows "stan na ".
ReportData inventoryBookData(const QList<InventoryNumbers::Entry> &entries)
{
    ReportData data;
    data.rows.reserve(entries.size());
    int inStock = 0;
    ValueTotal value;
    for (const InventoryNumbers::Entry &entry : entries) {
        // Publisher, then ", year"; a year with no publisher stands alone.
        QString published = entry.publisher;
        if (!entry.year.isEmpty())
            published += (published.isEmpty() ? QString() : QStringLiteral(", ")) + entry.year;
        QString remarks;
        // A withdrawn entry says when, why and under which document, and is kept out of the
        // in-stock count and value.
        if (entry.withdrawn.isValid()) {
            remarks = QStringLiteral("ubytek %1: %2").arg(dateText(entry.withdrawn), entry.withdrawalReason);
            if (!entry.withdrawalDocument.isEmpty())
                remarks += QStringLiteral(", ") + entry.withdrawalDocument;
        } else {
            ++inStock;
            value.add(entry.value);
        }
        data.rows.append({entry.number, dateText(entry.entered), entry.author, entry.title, published, entry.value,
                          entry.source, remarks});
    }
    // Title value 1 gives all entries, how many of them are still in stock and the value of those
    // alone.
    data.titleValues = {dateText(QDate::currentDate()),
                        QStringLiteral("%1, w tym %2 na stanie o wartości %3")
                            .arg(entriesText(entries.size()))
                            .arg(inStock)
                            .arg(value.text())};
    return data;
}

void printInventoryBook(Connection &db, QWidget *parent)
{
    auto report = std::make_unique<LaidOutReport>(inventoryBookDefinition(),
                                                  inventoryBookData(InventoryNumbers::inventoryBook(db)));
    showReport(std::move(report), QStringLiteral("Księga inwentarzowa"), parent);
}

// The record's title fields.
enum RecordField { StartedField, ClosedField, BooksField, FoundField, LentField, MissingField, UnknownField,
                   // Indexes into the record's title values: each title line and footer cell reads
                   // the field of its enum value.
                   TwiceField, ScansField, TotalField, WithdrawnField };

// Portrait, five columns summing to 190, the width every title line and footer cell spans.
ReportDefinition stocktakeRecordDefinition()
{
    ReportDefinition report = tableReport(QStringLiteral("Protokół skontrum"), QPageLayout::Portrait,
                                          QStringLiteral("Protokół skontrum"),
                                          {{12, QStringLiteral("Lp."), centred},
                                           {24, QStringLiteral("Nr inw."), centred},
                                           {50, QStringLiteral("Autor"), leftMiddle},
                                           {80, QStringLiteral("Tytuł"), leftMiddle},
                                           {24, QStringLiteral("Wartość"), rightMiddle}});
    // The record's own lines under its title; the books missing below them.
    Band &title = *report.title;
    // Height 72 leaves room for the lines placed at tops 12 to 64 under the title.
    title.height = 72;
    // The record's title is plain text, with no value after it.
    title.cells.first().field = -1;
    // Adds a full-width line at the given top: its text, then the title value of its field, or
    // nothing for -1.
    const auto line = [&](qreal top, const QString &text, int field) {
        title.cells.append(cell(0, top, 190, 6, text, field, plainStyle, leftMiddle, false, false, false));
    };
    line(12, QStringLiteral("Rozpoczęto: "), StartedField);
    line(18, QStringLiteral("Zakończono: "), ClosedField);
    line(26, QStringLiteral("Książek w księgozbiorze (bez wycofanych): "), BooksField);
    line(32, QStringLiteral("Znalezione na półkach: "), FoundField);
    line(38, QStringLiteral("Wypożyczone (liczone jako obecne): "), LentField);
    line(44, QStringLiteral("Brakujące: "), MissingField);
    line(50, QStringLiteral("Zeskanowane numery nieznane w katalogu: "), UnknownField);
    line(56, QStringLiteral("Numery zeskanowane więcej niż raz: "), TwiceField);
    line(64, QStringLiteral("Wykaz książek brakujących"), -1);
    // The last line appended, the heading of the missing books list, is larger and bold.
    title.cells.last().style = TextStyle{10, true};
    // The footer holds the missing books' value, the withdrawal sentence (text from its field
    // only), and two dotted signature lines with their captions beneath.
    report.footer = Band{40,
                         {cell(0, 2, 190, 6, QStringLiteral("Wartość książek brakujących: "), TotalField, plainStyle,
                               leftMiddle, false, false, false),
                          cell(0, 8, 190, 6, {}, WithdrawnField, plainStyle, leftMiddle, false, false, false),
                          cell(0, 28, 80, 6, QStringLiteral("…………………………………………"), -1, plainStyle, centred, false,
                               false, false),
                          cell(110, 28, 80, 6, QStringLiteral("…………………………………………"), -1, plainStyle, centred, false,
                               false, false),
                          cell(0, 33, 80, 5, QStringLiteral("bibliotekarz"), -1, smallStyle, centred, false, false,
                               false),
                          cell(110, 33, 80, 5, QStringLiteral("dyrektor szkoły"), -1, smallStyle, centred, false,
                               false, false)}};
    return report;
}

// The checks go in order: a book returned during the stocktake says so whatever else is set; then
// lent and scanned; then lent only; otherwise no note.
QString stocktakeBookNote(const Stocktakes::Book &book)
{
    if (book.returned.isValid())
        return QStringLiteral("zwrócona w czasie skontrum %1, nie zeskanowana").arg(dateText(book.returned));
    if (book.lentOn.isValid() && book.scannedOn.isValid())
        return QStringLiteral("zeskanowana %1, wypożyczona %2")
            .arg(dateText(book.scannedOn), dateText(book.lentOn));
    if (book.lentOn.isValid())
        return QStringLiteral("wypożyczona %1, nie zeskanowana").arg(dateText(book.lentOn));
    return {};
}

namespace {

// A list under the missing books: its heading as a row, then its entries.
void appendSection(ReportData &data, const QString &heading, const QList<QStringList> &rows)
{
    // An empty list adds not even its heading.
    if (rows.isEmpty())
        return;
    // The heading sits in the title column, the other four left blank; each entry is numbered from
    // 1 in "Lp." and its four strings fill the rest.
    data.rows.append({QString(), QString(), QString(), heading, QString()});
    for (qsizetype i = 0; i < rows.size(); ++i)
        data.rows.append(QStringList{QString::number(i + 1)} + rows.at(i));
}

} // namespace

// The missing books come first, numbered from 1, and only they make up the total; then the four
// further sections, each numbered afresh.
ReportData stocktakeRecordData(const Stocktakes::Record &record)
{
    const Stocktakes::Counts &counts = record.counts;
    ReportData data;
    ValueTotal total;
    int number = 0;
    for (const Stocktakes::Book &book : record.missing) {
        QString title = book.title;
        if (const QString note = stocktakeBookNote(book); !note.isEmpty())
            title += QStringLiteral(" (%1)").arg(note);
        data.rows.append({QString::number(++number), book.number.trimmed(), book.author, title, book.value});
        total.add(book.value);
    }
    QList<QStringList> numbers;
    // Numbers not in the catalogue have only the typed number, in the inventory number column.
    for (const QString &typed : record.unknown)
        numbers.append({typed, QString(), QString(), QString()});
    appendSection(data, QStringLiteral("Zeskanowane numery nieznane w katalogu"), numbers);
    numbers.clear();
    for (const QString &typed : record.twice)
        numbers.append({typed, QString(), QString(), QString()});
    appendSection(data, QStringLiteral("Numery zeskanowane więcej niż raz"), numbers);
    QList<QStringList> books;
    for (const Stocktakes::Book &book : record.foundLent)
        books.append({book.number.trimmed(), book.author, book.title, book.value});
    appendSection(data, QStringLiteral("Na półce, choć zapisane jako wypożyczone"), books);
    books.clear();
    for (const Stocktakes::Book &book : record.lentDuring)
        books.append({book.number.trimmed(), book.author,
                      QStringLiteral("%1 (%2)").arg(book.title, stocktakeBookNote(book)), book.value});
    appendSection(data, QStringLiteral("Wypożyczone w czasie skontrum (nie brakują)"), books);

    // Sized WithdrawnField + 1, so every field of the enum has a slot; a slot left empty prints
    // its cell's text alone.
    QStringList fields(WithdrawnField + 1);
    fields[StartedField] = dateTimeText(record.header.started);
    // A stocktake not yet closed reads "skontrum trwa" instead of a closing time.
    fields[ClosedField] =
        record.header.closed.isValid() ? dateTimeText(record.header.closed) : QStringLiteral("skontrum trwa");
    fields[BooksField] = QString::number(counts.books);
    fields[FoundField] = QString::number(counts.found);
    fields[LentField] = QString::number(counts.lent);
    fields[MissingField] = QString::number(counts.missing);
    fields[UnknownField] = QString::number(counts.unknown);
    fields[TwiceField] = QString::number(counts.twice);
    fields[ScansField] = QString::number(counts.scans);
    fields[TotalField] = total.text();
    // Without a withdrawal that field stays empty, and its footer cell, having no text, prints
    // nothing.
    if (record.withdrawn)
        fields[WithdrawnField] = QStringLiteral("Książki brakujące wycofano jako zagubione (dokument: %1).")
                                     .arg(record.document);
    data.titleValues = fields;
    return data;
}

void printStocktakeRecord(const Stocktakes::Record &record, QWidget *parent)
{
    auto report = std::make_unique<LaidOutReport>(stocktakeRecordDefinition(), stocktakeRecordData(record));
    showReport(std::move(report), QStringLiteral("Protokół skontrum"), parent);
}

} // namespace Ferolin::Reports
