#include "inventorynumbers.h"

#include "connection.h"
#include "schoolsettings.h"

#include <QSqlQuery>

#include <algorithm>

namespace Ferolin::InventoryNumbers {

namespace {

bool digitsOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

qint64 keptNext(Connection &db)
{
    const std::optional<qint64> kept = numericValue(SchoolSettings::value(db, SchoolSettings::nextInventoryNumber).toString());
    return kept.value_or(1);
}

} // namespace

QString key(const QString &number)
{
    const QString trimmed = number.trimmed();
    if (!digitsOnly(trimmed))
        return trimmed.toUpper();
    qsizetype first = 0;
    while (first < trimmed.size() - 1 && trimmed.at(first) == QLatin1Char('0'))
        ++first;
    return trimmed.mid(first);
}

QList<qsizetype> meant(const QString &typed, const QStringList &stored)
{
    QList<qsizetype> exact;
    QList<qsizetype> all;
    const QString asTyped = typed.trimmed();
    for (qsizetype i = 0; i < stored.size(); ++i) {
        all << i;
        if (stored.at(i).trimmed() == asTyped)
            exact << i;
    }
    return exact.isEmpty() ? all : exact;
}

std::optional<qint64> numericValue(const QString &number)
{
    const QString trimmed = number.trimmed();
    // Longer numbers are not counted with: no library has so many books.
    if (!digitsOnly(trimmed) || key(trimmed).size() > 15)
        return std::nullopt;
    return trimmed.toLongLong();
}

bool inOrder(const QString &a, const QString &b)
{
    const std::optional<qint64> first = numericValue(a);
    const std::optional<qint64> second = numericValue(b);
    if (first && second)
        return *first < *second;
    if (first.has_value() != second.has_value())
        return first.has_value();
    return key(a) < key(b);
}

QString proposedNext(Connection &db)
{
    qint64 next = keptNext(db);
    // The engine picks the numbers of digits; the largest is compared here.
    db.run(QStringLiteral("select max(cast(trim(nrinw) as bigint)) from ksiazki "
                          "where trim(nrinw) similar to '[0-9]{1,15}'"),
           {}, [&](QSqlQuery &query) {
               if (query.next() && !query.value(0).isNull())
                   next = std::max(next, query.value(0).toLongLong() + 1);
           });
    return QString::number(next);
}

void noteGiven(Connection &db, const QString &number)
{
    const std::optional<qint64> given = numericValue(number);
    if (!given || *given + 1 <= keptNext(db))
        return;
    SchoolSettings::setValues(db, {{SchoolSettings::nextInventoryNumber, QString::number(*given + 1)}});
}

QList<Entry> inventoryBook(Connection &db)
{
    QList<Entry> entries;
    const auto text = [](const QVariant &value) { return value.isNull() ? QString() : value.toString(); };
    db.run(QStringLiteral("select k.rid, k.nrinw, k.data_wpisu, k.autor, k.tytul, k.wydawnictwo, k.rok, k.wartosc, "
                          "k.zrodlo, k.wycofana, u.powod, u.nr_dokumentu "
                          "from ksiazki k left join ubytki u on u.idksiazki = k.rid and u.anulowano is null"),
           {}, [&](QSqlQuery &query) {
               query.setForwardOnly(true);
               while (query.next()) {
                   Entry entry;
                   entry.bookId = query.value(0).toLongLong();
                   entry.number = text(query.value(1)).trimmed();
                   entry.entered = query.value(2).toDate();
                   entry.author = text(query.value(3));
                   entry.title = text(query.value(4));
                   entry.publisher = text(query.value(5));
                   entry.year = text(query.value(6)).trimmed();
                   entry.value = text(query.value(7)).trimmed();
                   entry.source = text(query.value(8));
                   entry.withdrawn = query.value(9).toDate();
                   entry.withdrawalReason = text(query.value(10));
                   entry.withdrawalDocument = text(query.value(11));
                   entries.append(entry);
               }
           });
    // Each number's place worked out once, not at every comparison.
    struct Place
    {
        std::optional<qint64> value;
        QString key;
        qsizetype index;
    };
    QList<Place> places;
    places.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        places.append({numericValue(entries.at(i).number), key(entries.at(i).number), i});
    std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        if (a.value && b.value)
            return *a.value < *b.value;
        if (a.value.has_value() != b.value.has_value())
            return a.value.has_value();
        return a.key < b.key;
    });
    QList<Entry> ordered;
    ordered.reserve(entries.size());
    for (const Place &place : std::as_const(places))
        ordered.append(std::move(entries[place.index]));
    return ordered;
}

} // namespace Ferolin::InventoryNumbers
