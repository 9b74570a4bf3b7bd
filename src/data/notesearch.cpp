/*
 * Maintains and queries the folded search copy of diary notes. foldedNote builds the copy from a
 * note's title and text, and keepFolded recomputes it in a dataset whenever either of them
 * changes. fillMissing writes it for rows where the engine holds null. holdsWord builds the SQL
 * condition that uses the copy, or folds the raw columns in the engine where the copy is null.
 */
#include "notesearch.h"

#include "connection.h"
#include "dataset.h"
#include "textfold.h"

#include <QSqlQuery>

namespace Ferolin::NoteSearch {

QVariant foldedNote(const QVariant &title, const QVariant &text)
{
    const QString folded = foldedForSearch(title.toString()) + QLatin1Char('\n') + foldedForSearch(text.toString());
    // A copy too long for the column is left null, and searches then fold that note from its raw
    // columns.
    if (folded.size() > maxLength)
        return QVariant(QMetaType::fromType<QString>());
    return folded;
}

void keepFolded(DataSet *notes)
{
    QObject::connect(notes, &DataSet::valueChanged, notes, [notes](int changed) {
        const int folded = notes->columnIndex(column);
        // This skips the copy's own write, which emits valueChanged again, as well as datasets
        // without the column.
        if (folded < 0 || changed == folded)
            return;
        const int title = notes->columnIndex(QStringLiteral("TYTUL"));
        const int text = notes->columnIndex(QStringLiteral("OPIS"));
        if (changed != title && changed != text)
            return;
        notes->setValue(folded, foldedNote(notes->value(title), notes->value(text)));
    });
}

void fillMissing(Connection &db)
{
    // All rows are read fully before any update runs, so no update happens while the select is
    // still being read.
    QList<std::pair<QVariant, QVariant>> notes;
    db.run(QStringLiteral("select id, tytul, opis from org where do_szukania is null"), {}, [&](QSqlQuery &query) {
        while (query.next())
            notes.append({query.value(0), foldedNote(query.value(1), query.value(2))});
    });
    for (const auto &[id, folded] : std::as_const(notes)) {
        // Notes whose copy would be too long stay null; the search folds them itself.
        if (!folded.isNull())
            db.execute(QStringLiteral("update org set do_szukania = ? where id = ?"), {folded, id});
    }
}

QString holdsWord(const QString &parameter)
{
    // The engine's accent-blind comparison takes "ó" for "o" but keeps "ł" a
    // letter of its own: it is replaced first.
    static const QString blind = QStringLiteral("replace(replace(%1, 'ł', 'l'), 'Ł', 'L') collate unicode_ci_ai");
    // The copy is tested first; the engine folds TYTUL and OPIS only for notes whose copy is null.
    return QStringLiteral("(do_szukania containing %1 or (do_szukania is null and (%2 containing %1 or %3 containing %1)))")
        .arg(parameter, blind.arg(QStringLiteral("tytul")), blind.arg(QStringLiteral("opis")));
}

} // namespace Ferolin::NoteSearch
