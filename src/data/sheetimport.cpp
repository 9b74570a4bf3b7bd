/*
 * Turns CSV bytes into pupils or staff in the database in steps called in this order: readSheet or
 * readSheetFile splits the file, propose guesses a field for each column, readExisting loads what
 * the database holds, plan decides each row, and write inserts the kept rows. plan matches rows
 * against Existing only through classKey and personKey, so readExisting must be read for the same
 * People. Nothing touches the database until write, which inserts new classes before the pupils
 * who need their ids, all inside one Transaction.
 */
#include "sheetimport.h"

#include "timetables.h"

#include "connection.h"
#include "dberror.h"
#include "tabulartext.h"
#include "textfold.h"
#include "transaction.h"

#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::SheetImport {

namespace {

using TabularText::Error;

// Tab first: it never stands in a name. Then the semicolon of Polish
// spreadsheets, then the comma.
constexpr QStringView separators = u"\t;,";

// Rows between two questions to the progress callback.
constexpr qsizetype progressStep = 250;

// Rejects the input in two ways: a workbook by its leading bytes, or a text in which control
// characters other than tab, CR and LF make up more than one percent of the decoded characters.
void refuseBinary(QByteArrayView bytes, QStringView text)
{
    // A workbook is a zip archive (.xlsx, .ods) or an OLE file (.xls).
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        throw Error(Error::Kind::NotText,
                    QStringLiteral("To jest skoroszyt (.xlsx, .ods lub .xls), a program wczytuje tylko pliki CSV. "
                                   "Zapisz arkusz w programie kalkulacyjnym jako plik CSV i wczytaj ten plik."));
    qsizetype controls = 0;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        // One zero is enough: no text holds one.
        if (code == 0 || (code < 0x20 && code != u'\t' && code != u'\r' && code != u'\n') || code == 0x7F)
            ++controls;
        // A zero also adds the whole text length, so one zero always passes the limit: with 1000
        // characters and one zero, controls is at least 1001, and 1001 * 100 > 1000.
        if (code == 0)
            controls += text.size();
    }
    // The test is controls / size > 1 / 100, kept in integers: 11 controls in 1000 characters
    // throw (1100 > 1000), and 10 do not (1000 is not greater).
    if (controls * 100 > text.size())
        throw Error(Error::Kind::NotText,
                    QStringLiteral("To nie jest arkusz w formacie CSV: plik zawiera dane binarne."));
}

// Whether every non-blank row has as many fields as the first.
bool oneShape(const TabularText::Records &records)
{
    // -1 means that no row with fields has been met yet, so a sheet with no such rows counts as
    // one shape.
    int shape = -1;
    for (int row = 0; row < records.size(); ++row) {
        const int fields = records.fieldCount(row);
        // Blank lines are rows without fields and never break the shape.
        if (fields == 0)
            continue;
        if (shape >= 0 && fields != shape)
            return false;
        shape = fields;
    }
    return true;
}

// The separator when the rows do not all have one shape (a row cut short, a
// name with a comma in a file split by semicolons): the one that gives the
// most rows the shape of the first, two fields or more.
TabularText::Records likeliestRecords(const QString &text)
{
    // The fallback is the text with no separator, one field per line, returned when no candidate
    // gives a first non-blank row of two fields or more.
    TabularText::Records best(text, QChar(), {maxBytes, maxRows, maxFields});
    qsizetype bestRows = 0;
    for (const QChar candidate : separators) {
        TabularText::Records records(text, candidate, {maxBytes, maxRows, maxFields});
        int first = 0;
        while (first < records.size() && records.blank(first))
            ++first;
        if (first >= records.size() || records.fieldCount(first) < 2)
            continue;
        const int shape = records.fieldCount(first);
        qsizetype rows = 0;
        for (int row = 0; row < records.size(); ++row)
            rows += records.fieldCount(row) == shape ? 1 : 0;
        // The comparison is strict, so on a tie the separator earlier in the tab, semicolon, comma
        // order is kept.
        if (rows > bestRows) {
            best = std::move(records);
            bestRows = rows;
        }
    }
    return best;
}

// The form the keys of headerField are compared in: foldedForSearch, runs of white space
// collapsed, then trailing colons, asterisks and full stops cut. A space left in front of a cut
// sign, as in a header ending " :", is trimmed at the end.
QString normalisedHeader(const QString &text)
{
    QString folded = foldedForSearch(text).simplified();
    while (!folded.isEmpty() && (folded.endsWith(u':') || folded.endsWith(u'*') || folded.endsWith(u'.')))
        folded.chop(1);
    return folded.trimmed();
}

Field headerField(const QString &text)
{
    static const QHash<QString, Field> known = {
        {QStringLiteral("nazwisko i imie"), Field::FullName},
        {QStringLiteral("nazwisko i imiona"), Field::FullName},
        {QStringLiteral("imie i nazwisko"), Field::FullName},
        {QStringLiteral("nazwisko, imie"), Field::FullName},
        {QStringLiteral("nazwisko imie"), Field::FullName},
        {QStringLiteral("uczen"), Field::FullName},
        {QStringLiteral("dziecko"), Field::FullName},
        {QStringLiteral("pracownik"), Field::FullName},
        {QStringLiteral("osoba"), Field::FullName},
        {QStringLiteral("nazwisko"), Field::Surname},
        {QStringLiteral("imie"), Field::FirstName},
        {QStringLiteral("imiona"), Field::FirstName},
        {QStringLiteral("klasa"), Field::ClassSymbol},
        {QStringLiteral("grupa"), Field::ClassSymbol},
        {QStringLiteral("oddzial"), Field::ClassSymbol},
        {QStringLiteral("symbol klasy"), Field::ClassSymbol},
        {QStringLiteral("stanowisko"), Field::Position},
        {QStringLiteral("funkcja"), Field::Position},
        {QStringLiteral("telefon"), Field::Phone},
        {QStringLiteral("tel"), Field::Phone},
        {QStringLiteral("nr telefonu"), Field::Phone},
        {QStringLiteral("numer telefonu"), Field::Phone},
        {QStringLiteral("e-mail"), Field::Email},
        {QStringLiteral("email"), Field::Email},
        {QStringLiteral("adres e-mail"), Field::Email},
        {QStringLiteral("adres email"), Field::Email},
        {QStringLiteral("adres"), Field::Address},
        {QStringLiteral("adres zamieszkania"), Field::Address},
    };
    // A header that is not in the table gives Skip, which propose treats as naming no field.
    return known.value(normalisedHeader(text), Field::Skip);
}

// The column each field of a person is stored in.
QString columnOf(Field field, People people)
{
    // For pupils the first name goes into NAZWISKO too, because plan joins surname and first name
    // into one name. Skip gives an empty name, whose length lookup in Existing::lengths yields 0,
    // meaning no limit.
    switch (field) {
    case Field::FullName:
    case Field::Surname:
        return QStringLiteral("NAZWISKO");
    case Field::FirstName:
        return people == People::Pupils ? QStringLiteral("NAZWISKO") : QStringLiteral("IMIE");
    case Field::ClassSymbol:
        return QStringLiteral("KLASA");
    case Field::Position:
        return QStringLiteral("STANOWISKO");
    case Field::Phone:
        return QStringLiteral("TELEFON");
    case Field::Email:
        return QStringLiteral("EMAIL");
    case Field::Address:
        return QStringLiteral("ADRES");
    case Field::Skip:
        break;
    }
    return {};
}

QVariant nullIfEmpty(const QString &text)
{
    // Empty staff fields are stored as null rather than as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The planned rows written, with the new classes first; writing is the row
// whose values went out last.
void writeRows(Connection &db, const Plan &plan, const Existing &existing, People people,
               const QList<const Row *> &rows, const std::function<void(qsizetype)> &askProgress,
               const Row *&writing, Outcome &outcome)
{
    const qsizetype total = rows.size();
    // Asks for progress at rows 0, 250, 500 and so on. Because askProgress may throw Cancelled,
    // that exception can come out of executeEach. writing is set before the values are handed
    // over, so a refusal is pinned on this row.
    const auto next = [&](qsizetype i) -> const Row & {
        if (i % progressStep == 0)
            askProgress(i);
        writing = rows.at(i);
        return *writing;
    };
    if (people == People::Pupils) {
        // The map is copied so that the new classes can be added to it, and pupils of new classes
        // find their ids below.
        QHash<QString, QVariant> classIds = existing.classIds;
        QVariantList newIds;
        for (const QString &symbol : plan.newClasses) {
            // Each new class takes its id from the GEN_KLASY_ID generator before it is inserted,
            // and that id is then used for the timetable rows and the pupils.
            const QVariant id = db.nextValue(QStringLiteral("GEN_KLASY_ID"));
            db.execute(QStringLiteral("insert into klasy (id, klasa) values (?, ?)"), {id, symbol});
            classIds.insert(classKey(symbol), id);
            newIds << id;
        }
        // Timetable rows for all new classes are added in one call, after every new class is
        // inserted.
        Timetables::addClassRows(db, newIds);
        outcome.classesAdded = int(newIds.size());
        db.executeEach(QStringLiteral("insert into uczniowie (idu, nazwisko) values (?, ?)"), total, [&](qsizetype i) {
            const Row &row = next(i);
            // The class id is found by classKey; plan has already replaced known symbols with
            // their stored spelling, and the case folding makes the keys match anyway.
            return QVariantList{classIds.value(classKey(row.classSymbol)), row.name};
        });
    } else {
        db.executeEach(QStringLiteral("insert into pracownicy (nazwisko, imie, stanowisko, telefon, email, adres) "
                                      "values (?, ?, ?, ?, ?, ?)"),
                       total, [&](qsizetype i) {
                           const Row &row = next(i);
                           return QVariantList{row.name,           nullIfEmpty(row.firstName),
                                               nullIfEmpty(row.position), nullIfEmpty(row.phone),
                                               nullIfEmpty(row.email),    nullIfEmpty(row.address)};
                       });
    }
}

} // namespace

QList<Field> fieldsFor(People people)
{
    // The order of each list is the order the fields are offered in, Skip first; pupils are
    // offered no staff fields.
    if (people == People::Pupils)
        return {Field::Skip, Field::FullName, Field::Surname, Field::FirstName, Field::ClassSymbol};
    return {Field::Skip,     Field::FullName, Field::Surname, Field::FirstName,
            Field::Position, Field::Phone,    Field::Email,   Field::Address};
}

QString fieldName(Field field)
{
    switch (field) {
    case Field::Skip:
        return QStringLiteral("(pomiń kolumnę)");
    case Field::FullName:
        return QStringLiteral("Nazwisko i imię");
    case Field::Surname:
        return QStringLiteral("Nazwisko");
    case Field::FirstName:
        return QStringLiteral("Imię");
    case Field::ClassSymbol:
        return QStringLiteral("Klasa");
    case Field::Position:
        return QStringLiteral("Stanowisko");
    case Field::Phone:
        return QStringLiteral("Telefon");
    case Field::Email:
        return QStringLiteral("E-mail");
    case Field::Address:
        return QStringLiteral("Adres");
    }
    return {};
}

Sheet readSheet(QByteArrayView bytes)
{
    // The size is checked on the raw bytes, before anything is decoded.
    TabularText::checkSize(bytes.size(), maxBytes);
    const QString text = TabularText::decode(bytes);
    // Both the raw bytes (to spot a workbook) and the decoded text (to count control characters)
    // are needed.
    refuseBinary(bytes, text);
    // A file of nothing but white space counts as empty.
    if (text.trimmed().isEmpty())
        throw Error(Error::Kind::Empty, QStringLiteral("Plik jest pusty."));

    Sheet sheet;
    try {
        // Only an Ambiguous choice is swallowed. records then stays as Sheet built it, and the
        // check below falls back to likeliestRecords. Other errors, such as too many rows,
        // propagate.
        sheet.records = TabularText::Records(text, TabularText::chooseSeparator(text, separators),
                                             {maxBytes, maxRows, maxFields});
    } catch (const Error &error) {
        if (error.kind() != Error::Kind::Ambiguous)
            throw;
    }
    // No separator gives every row one shape, or a separator met only here
    // and there (a comma in a name of a list of one column) splits nothing.
    if (sheet.records.size() == 0 || !oneShape(sheet.records))
        sheet.records = likeliestRecords(text);
    // The separator is read back from the records, so it reflects the fallback's choice too; it is
    // null when each line is one field.
    sheet.separator = sheet.records.separator();
    sheet.columns = sheet.records.widest();
    return sheet;
}

QStringList Sheet::row(int index, int count) const
{
    // Only fields that begin with '=' go through sheetFieldText; all others are returned as they
    // were split.
    QStringList fields = records.fields(index, count);
    for (QString &field : fields)
        if (field.startsWith(u'='))
            field = TabularText::sheetFieldText(field);
    return fields;
}

int Sheet::firstNonBlank() const
{
    int row = 0;
    while (row < rowCount() && blank(row))
        ++row;
    return row;
}

Sheet readSheetFile(const QString &path)
{
    return readSheet(TabularText::readFile(path, maxBytes));
}

Proposal propose(const Sheet &sheet, People people)
{
    Proposal proposal;
    // Every column starts as Skip, one entry per column of the widest row.
    proposal.columns.fill(Field::Skip, sheet.columns);
    const QList<Field> offered = fieldsFor(people);
    const int first = sheet.firstNonBlank();
    if (first < sheet.rowCount()) {
        const QStringList header = sheet.row(first);
        for (int column = 0; column < header.size(); ++column) {
            const Field field = headerField(header.at(column));
            // Each field is taken once: the leftmost column naming it wins, and a field not
            // offered for these people (a "Klasa" header for staff) stays Skip. One recognised
            // text is enough to make the whole row a header.
            if (field != Field::Skip && offered.contains(field) && !proposal.columns.contains(field)) {
                proposal.columns[column] = field;
                proposal.firstRowIsHeader = true;
            }
        }
    }
    // A sheet with no columns gets an empty list.
    if (proposal.firstRowIsHeader || sheet.columns == 0)
        return proposal;
    // No header: the usual order of such lists.
    const QList<Field> usual = people == People::Pupils
                                   ? QList<Field>{Field::FullName, Field::ClassSymbol}
                                   : QList<Field>{Field::Surname, Field::FirstName, Field::Position};
    // The count is capped by the sheet's width: a one-column pupil list gets only FullName, and a
    // two-column staff list gets Surname and FirstName.
    for (int column = 0; column < std::min(sheet.columns, int(usual.size())); ++column)
        proposal.columns[column] = usual.at(column);
    return proposal;
}

QString classKey(const QString &symbol)
{
    // Example: " 1  A" and "1 a" both give "1 a", since simplified trims and collapses spaces
    // before the case is folded.
    return symbol.simplified().toCaseFolded();
}

QString personKey(const QString &name, const QString &second)
{
    // The 0x1F separator keeps the parts apart, so ("Anna Maria", "") and ("Anna", "Maria") give
    // different keys.
    return name.simplified().toCaseFolded() + QChar(0x1F) + second.simplified().toCaseFolded();
}

Existing readExisting(Connection &db, People people)
{
    Existing existing;
    if (people == People::Pupils) {
        existing.lengths = db.textLengths(QStringLiteral("UCZNIOWIE"));
        // The length of KLASA comes from the klasy table but is stored in the same hash, because
        // tooLong looks up columnOf(ClassSymbol), which is KLASA.
        existing.lengths.insert(QStringLiteral("KLASA"), db.textLengths(QStringLiteral("KLASY")).value(QStringLiteral("KLASA")));
        QHash<qint64, QString> keyOfId;
        db.run(QStringLiteral("select id, klasa from klasy"), {}, [&](QSqlQuery &query) {
            while (query.next()) {
                const QString symbol = query.value(1).toString();
                const QString key = classKey(symbol);
                // Two classes with one symbol: the first keeps it.
                if (!existing.classIds.contains(key)) {
                    existing.classIds.insert(key, query.value(0));
                    existing.classSymbols.insert(key, symbol);
                }
                // Every class id is mapped, including later classes that repeat a symbol, so their
                // pupils still get that symbol's key.
                keyOfId.insert(query.value(0).toLongLong(), key);
            }
        });
        // A pupil's key pairs the name with the class key, matching plan, so the same name in
        // another class is not a duplicate.
        db.run(QStringLiteral("select idu, nazwisko from uczniowie where idu is not null and absolwent_rok is null"),
               {}, [&](QSqlQuery &query) {
                   while (query.next())
                       existing.people.insert(personKey(query.value(1).toString(), keyOfId.value(query.value(0).toLongLong())));
               });
    } else {
        existing.lengths = db.textLengths(QStringLiteral("PRACOWNICY"));
        // A null imie reads as an empty string, the same as an empty first-name cell in the file.
        db.run(QStringLiteral("select nazwisko, imie from pracownicy"), {}, [&](QSqlQuery &query) {
            while (query.next())
                existing.people.insert(personKey(query.value(0).toString(), query.value(1).toString()));
        });
    }
    return existing;
}

Plan plan(const Sheet &sheet, const Mapping &mapping, const Existing &existing, People people)
{
    Plan result;
    // indexOf gives -1 for a field mapped to no column, and value() turns -1 into an empty text.
    const auto columnOfField = [&](Field field) { return int(mapping.columns.indexOf(field)); };
    const int fullName = columnOfField(Field::FullName);
    const int surname = columnOfField(Field::Surname);
    const int firstName = columnOfField(Field::FirstName);
    const int classSymbol = columnOfField(Field::ClassSymbol);
    const int position = columnOfField(Field::Position);
    const int phone = columnOfField(Field::Phone);
    const int email = columnOfField(Field::Email);
    const int address = columnOfField(Field::Address);

    QHash<QString, int> seen; // personKey -> record first met
    QSet<QString> unknown; // classKey
    QSet<QString> created; // classKey
    // Only the columns mapped are split out of each row.
    int read = 0;
    // read is one past the last mapped column: {FullName, Skip, ClassSymbol, Skip} gives 3. With
    // nothing mapped it stays 0, and every row is skipped for a missing name.
    for (int column = 0; column < mapping.columns.size(); ++column)
        if (mapping.columns.at(column) != Field::Skip)
            read = column + 1;
    const int header = sheet.firstNonBlank();
    // With a header, reading starts after the first non-blank row; blank rows are passed over
    // either way.
    for (int index = mapping.firstRowIsHeader ? header + 1 : 0; index < sheet.rowCount(); ++index) {
        if (sheet.blank(index))
            continue;
        const QStringList fields = sheet.row(index, read);
        const auto value = [&fields](int column) {
            return column >= 0 && column < fields.size() ? fields.at(column).simplified() : QString();
        };
        Row row;
        // The record counts every row from the top of the file, blank ones included.
        row.record = index + 1;
        if (people == People::Pupils) {
            row.name = value(fullName);
            // A first name alone is no pupil's name: with the name in
            // separate columns the surname must be there.
            if (row.name.isEmpty() && !value(surname).isEmpty())
                row.name = (value(surname) + QLatin1Char(' ') + value(firstName)).simplified();
            row.classSymbol = value(classSymbol);
            if (row.classSymbol.isEmpty()) {
                // The window's class is used only when the row's own class cell is empty;
                // classChosen records that it was.
                row.classSymbol = mapping.defaultClass.simplified();
                row.classChosen = !row.classSymbol.isEmpty();
            }
        } else {
            row.name = value(surname);
            row.firstName = value(firstName);
            if (row.name.isEmpty()) {
                // "Kowalska Anna Maria": the surname first, as the field says.
                const QString whole = value(fullName);
                // The text is already simplified, so spaces are single. A one-word text gives that
                // word as the surname and an empty first name.
                row.name = whole.section(QLatin1Char(' '), 0, 0);
                if (row.firstName.isEmpty())
                    row.firstName = whole.section(QLatin1Char(' '), 1);
            }
            row.position = value(position);
            row.phone = value(phone);
            row.email = value(email);
            row.address = value(address);
        }

        // Only the first reason a row gets is kept. A limit of 0 (a column of unknown length) is
        // never checked.
        const auto tooLong = [&](const QString &text, Field field) {
            const int limit = existing.lengths.value(columnOf(field, people));
            if (limit > 0 && text.size() > limit && row.skipReason.isEmpty())
                row.skipReason = QStringLiteral("pole „%1” ma więcej niż %2 znaków")
                                     .arg(field == Field::Surname && people == People::Pupils ? fieldName(Field::FullName)
                                                                                             : fieldName(field))
                                     .arg(limit);
        };
        // A pupil row with only a first name gets the longer reason.
        if (row.name.isEmpty()) {
            row.skipReason = people == People::Pupils && value(firstName).isEmpty()
                                 ? QStringLiteral("brak nazwiska i imienia")
                                 : QStringLiteral("brak nazwiska");
        }
        for (const QString &text : {row.name, row.firstName, row.classSymbol, row.position, row.phone, row.email,
                                    row.address})
            row.formula = row.formula || TabularText::readAsFormula(text);
        tooLong(row.name, people == People::Pupils ? Field::FullName : Field::Surname);
        if (people == People::Staff) {
            tooLong(row.firstName, Field::FirstName);
            tooLong(row.position, Field::Position);
            tooLong(row.phone, Field::Phone);
            tooLong(row.email, Field::Email);
            tooLong(row.address, Field::Address);
        }

        QString key;
        if (people == People::Pupils) {
            // A missing class replaces no earlier reason. When a reason is already set, the
            // unknown-class branch below is not entered.
            if (row.classSymbol.isEmpty() && row.skipReason.isEmpty())
                row.skipReason = QStringLiteral("brak klasy");
            tooLong(row.classSymbol, Field::ClassSymbol);
            const QString symbolKey = classKey(row.classSymbol);
            if (!row.classSymbol.isEmpty() && existing.classIds.contains(symbolKey)) {
                // A known class takes its stored spelling, so the rows and newClasses use the
                // database's form of the symbol.
                row.classSymbol = existing.classSymbols.value(symbolKey);
            } else if (row.skipReason.isEmpty()) {
                // Each unknown key is listed once, in the spelling first met, whether or not
                // classes are created.
                if (!unknown.contains(symbolKey)) {
                    unknown.insert(symbolKey);
                    result.unknownClasses << row.classSymbol;
                }
                if (mapping.createClasses)
                    row.newClass = true;
                else
                    row.skipReason = QStringLiteral("nieznana klasa „%1” (nie zostanie utworzona)").arg(row.classSymbol);
            }
            key = personKey(row.name, symbolKey);
        } else {
            key = personKey(row.name, row.firstName);
        }

        // Skipped rows are not checked for duplicates and never enter seen.
        if (row.skipReason.isEmpty()) {
            const auto earlier = seen.constFind(key);
            // The duplicate is counted even when addDuplicates lets the row through. A repeat
            // within the file names the earlier record; otherwise the database already holds the
            // person.
            if (existing.people.contains(key) || earlier != seen.cend()) {
                row.duplicate = true;
                ++result.duplicates;
                if (!mapping.addDuplicates) {
                    if (earlier != seen.cend())
                        row.skipReason = QStringLiteral("powtarza wiersz %1").arg(*earlier);
                    else
                        row.skipReason = people == People::Pupils
                                             ? QStringLiteral("ten uczeń już jest w tej klasie")
                                             : QStringLiteral("ten pracownik już jest w bazie");
                }
            }
            // Only the first record of a key is kept, so a third copy also names the first one.
            if (earlier == seen.cend())
                seen.insert(key, row.record);
        }

        // Counts rows that took the window's class, and named rows left with no class.
        if (people == People::Pupils && (row.classChosen || (row.classSymbol.isEmpty() && !row.name.isEmpty())))
            ++result.withoutClass;
        if (row.skipped()) {
            // A skipped row never creates a class. newClasses is built only from kept rows, one
            // entry for each key.
            row.newClass = false;
            ++result.skipped;
        } else {
            ++result.toAdd;
            if (row.newClass && !created.contains(classKey(row.classSymbol))) {
                created.insert(classKey(row.classSymbol));
                result.newClasses << row.classSymbol;
            }
        }
        result.rows.append(std::move(row));
    }
    return result;
}

Outcome write(Connection &db, const Plan &plan, const Existing &existing, People people,
              const std::function<bool(qsizetype, qsizetype)> &progress)
{
    QList<const Row *> rows;
    // toAdd equals the number of rows that are not skipped, so the reserve is exact.
    rows.reserve(plan.toAdd);
    for (const Row &row : plan.rows)
        if (!row.skipped())
            rows << &row;
    const qsizetype total = rows.size();
    // With no callback the import is never cancelled. Cancelled is thrown inside the try, before
    // commit, and it is not a DbError, so the catch below lets it pass.
    const auto askProgress = [&](qsizetype done) {
        if (progress && !progress(done, total))
            throw Cancelled();
    };

    Outcome outcome;
    outcome.skipped = plan.skipped;
    // The row being written, for a refusal to name the file's record.
    const Row *writing = nullptr;
    try {
        Transaction transaction(&db);
        writeRows(db, plan, existing, people, rows, askProgress, writing, outcome);
        // writing is cleared before the final progress call and the commit, so a failure there is
        // not pinned on the last row.
        writing = nullptr;
        // The final call with done equal to total lets the callback see that everything is done
        // and still cancel before the commit.
        askProgress(total);
        transaction.commit();
    } catch (const DbError &error) {
        // An error with no row, or a lost connection, is rethrown unchanged. Otherwise the message
        // gets the file's record number in front, while the statement and status are kept.
        if (!writing || error.connectionLost())
            throw;
        throw DbError(QStringLiteral("Wiersz %1 pliku: %2").arg(writing->record).arg(error.message()),
                      error.statement(), error.status());
    }
    // Every planned row was written by now, so added is the count of kept rows; classesAdded was
    // set by writeRows.
    outcome.added = int(total);
    return outcome;
}

} // namespace Ferolin::SheetImport
