#pragma once

#include <QString>

namespace Ferolin {

class DbError;

// What the user chose when a post or delete met someone else's change.
enum class ConflictChoice {
    WriteMine,   // "Zapisz moje zmiany" ("Usuń mimo to"): write over theirs, knowingly
    DropMine,    // "Porzuć moje zmiany" ("Nie usuwaj"): the record as stored now
    KeepEditing, // "Wróć do edycji": the values typed stay, theirs fill the fields not typed in,
                 // and the next post writes over what was seen
};

// The headlines of the question, as the user reads them.
inline const QString changedMeanwhileHeadline = QStringLiteral("Ktoś inny zmienił ten zapis w międzyczasie.");
inline const QString maybeStoredHeadline = QStringLiteral("Ten zapis mógł już zostać zapisany.");
inline const QString deletedMeanwhileHeadline = QStringLiteral("Ktoś inny usunął ten zapis w międzyczasie.");

// A write refused with a RowConflict (see dberror.h): reads the record as it
// is stored now, shows what changed beside what the user typed, and asks
// what to do; then does it to the dataset (nothing is sent yet). Returns the
// choice: WriteMine means the write is to be tried again. A conflict whose
// dataset is gone, or whose record cannot be read now, is shown as an error
// under headline and counts as KeepEditing.
ConflictChoice settleConflict(const DbError &error, const QString &headline);

// From now on text typed straight into a page (a memo in place, a grid's
// row) that meets someone else's change when it is stored gets the same
// question (ControlErrors' conflict handler): writing mine over theirs or
// taking theirs goes on with what the user was doing, going back stays.
void askAboutConflictsInPlace();

} // namespace Ferolin
