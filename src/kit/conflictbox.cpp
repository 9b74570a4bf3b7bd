/*
 * Asks the user what to do when a post or delete is refused with a row conflict, and then carries
 * out the answer on the dataset. settleConflict() reads the record as stored now and builds a
 * warning box. Its text and buttons depend on whether the record is gone, is being deleted or is
 * being edited. After exec(), it calls writeOver(), takeStored(), insertAgain() or cancel() and
 * refresh(). whatChanged() and shown() turn the differing columns into short lines.
 * askAboutConflictsInPlace() installs settleConflict() as ControlErrors' conflict handler.
 */
#include "conflictbox.h"

#include "centredbox.h"
#include "controlerrors.h"
#include "dataset.h"
#include "dateformat.h"
#include "datasetvalues.h"
#include "dberror.h"

#include <QPushButton>

namespace Ferolin {

namespace {

// A value as one short line: a memo's first words, not its pages.
QString shown(const QVariant &value)
{
    constexpr int longest = 60;
    // A null value, or a string of only whitespace, shows as the placeholder rather than as empty
    // quotes.
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        return QStringLiteral("(puste)");
    QString text;
    // Dates and date-times use the program's own formats, not QVariant's ISO text. Every other
    // value is collapsed onto one line by simplified().
    if (value.typeId() == QMetaType::QDate)
        text = dateText(value.toDate());
    else if (value.typeId() == QMetaType::QDateTime)
        text = dateTimeText(value.toDateTime());
    else
        text = value.toString().simplified();
    // For example, a 100-character memo keeps its first 59 characters, trimmed, plus an ellipsis,
    // so the line never exceeds 60 characters.
    if (text.size() > longest)
        text = text.left(longest - 1).trimmed() + QStringLiteral("…");
    return QStringLiteral("„%1”").arg(text);
}

bool same(const QVariant &a, const QVariant &b)
{
    // Two nulls are equal here whatever sameValue() says of them. Every other pair is judged by
    // sameValue().
    return (a.isNull() && b.isNull()) || sameValue(a, b);
}

// One line for each column someone else changed: what it holds now, and
// what the user typed there or what it held before.
QString whatChanged(const DataSet &dataSet, const QVariantList &stored)
{
    const int row = dataSet.currentRow();
    QStringList lines;
    const QStringList columns = dataSet.columnNames();
    // The loop stops at the shorter of the column list and the stored record, so any extra columns
    // are not compared.
    for (int column = 0; column < columns.size() && column < stored.size(); ++column) {
        const QVariant asRead = dataSet.storedValueAt(row, column);
        // asRead is what the dataset read earlier, and stored is what the server holds now. Equal
        // values mean nobody else changed that column.
        if (same(stored.at(column), asRead))
            continue;
        const QVariant mine = dataSet.value(column);
        const QString name = columns.at(column).toLower();
        // For example, suppose the column was "Ala", the server now holds "Ola" and the user typed
        // "Ela". The line then reads "teraz „Ola”, u Ciebie „Ela”". If the user did not touch that
        // column, the line shows the old value instead.
        if (dataSet.isEditing() && !same(mine, asRead))
            lines << QStringLiteral("• %1: teraz %2, u Ciebie %3").arg(name, shown(stored.at(column)), shown(mine));
        else
            lines << QStringLiteral("• %1: teraz %2 (było %3)").arg(name, shown(stored.at(column)), shown(asRead));
    }
    // When no column differs, the result is an empty string.
    return lines.join(QLatin1Char('\n'));
}

QPushButton *addButton(QMessageBox &box, const QString &caption, const QString &name, QMessageBox::ButtonRole role)
{
    QPushButton *button = box.addButton(caption, role);
    button->setObjectName(name);
    return button;
}

// A new record whose earlier save was cut off at its commit, with a row like
// it in the table now: the user says whether that is the one.
ConflictChoice settleMaybeStored(const DbError &error, const QString &headline)
{
    CentredBox box(QMessageBox::Warning, maybeStoredHeadline);
    box.setObjectName(QStringLiteral("conflictBox"));
    // Removes the Ok button that CentredBox's constructor added, so only the three added buttons
    // show.
    box.setStandardButtons(QMessageBox::NoButton);
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; }"
                                     "QLabel#qt_msgbox_informativelabel { min-width: 420px; }"));
    box.setInformativeText(QStringLiteral("Poprzednią próbę zapisu przerwano w chwili zatwierdzania, a teraz na "
                                          "serwerze jest już zapis z takimi samymi danymi: prawdopodobnie tamta "
                                          "próba się udała. „Nie zapisuj ponownie” zamknie okno i pokaże zapisane "
                                          "dane; „Zapisz ponownie” doda ten zapis drugi raz; „Wróć do edycji” "
                                          "zostawi wpisane wartości."));
    QPushButton *dropMine = addButton(box, QStringLiteral("Nie zapisuj ponownie"), QStringLiteral("dropMineButton"),
                                      QMessageBox::AcceptRole);
    QPushButton *writeMine = addButton(box, QStringLiteral("Zapisz ponownie"), QStringLiteral("writeMineButton"),
                                       QMessageBox::DestructiveRole);
    QPushButton *keepEditing = addButton(box, QStringLiteral("Wróć do edycji"), QStringLiteral("keepEditingButton"),
                                         QMessageBox::RejectRole);
    // Enter takes the probably stored record. Esc goes back to editing without writing.
    box.setDefaultButton(dropMine);
    box.setEscapeButton(keepEditing);
    box.exec();
    // The dataset may have gone while the box was open (the program closing).
    auto *dataSet = qobject_cast<DataSet *>(error.conflictSource());
    if (!dataSet)
        return ConflictChoice::KeepEditing;
    if (box.clickedButton() == writeMine) {
        // WriteMine makes guardWrite() run the handler again, so the re-armed insert is posted a
        // second time.
        dataSet->insertAgain();
        return ConflictChoice::WriteMine;
    }
    // "Wróć do edycji", Esc and closing the box all land here.
    if (box.clickedButton() != dropMine)
        return ConflictChoice::KeepEditing;
    // The typed record is dropped and the list is reread, so the stored row shows. A failure here
    // is reported, but the choice still counts as DropMine.
    try {
        dataSet->cancel();
        dataSet->refresh();
    } catch (const std::exception &failure) {
        reportFailure(headline, failure);
    }
    return ConflictChoice::DropMine;
}

} // namespace

ConflictChoice settleConflict(const DbError &error, const QString &headline)
{
    auto *dataSet = qobject_cast<DataSet *>(error.conflictSource());
    // A new record has no earlier stored row to compare against, so this case gets its own box
    // before any read.
    if (error.rowConflict() == RowConflict::MaybeStored)
        return settleMaybeStored(error, headline);
    std::optional<QVariantList> stored;
    try {
        // With no dataset or no current row there is nothing to read. The conflict itself is
        // thrown to the catch below and shown as an ordinary failure.
        if (!dataSet || dataSet->currentRow() < 0)
            throw error;
        // An empty result means the row was deleted meanwhile. It picks the headline, the buttons
        // and what takeStored() receives.
        stored = dataSet->readStoredRecord();
    } catch (const std::exception &failure) {
        reportFailure(headline, failure);
        // KeepEditing makes guardWrite() return Failed, so nothing more is done.
        return ConflictChoice::KeepEditing;
    }

    // A refused delete leaves the record in browse state; a refused post
    // leaves what was typed pending.
    const bool deleting = !dataSet->isEditing();
    CentredBox box(QMessageBox::Warning, stored ? changedMeanwhileHeadline : deletedMeanwhileHeadline);
    box.setObjectName(QStringLiteral("conflictBox"));
    box.setStandardButtons(QMessageBox::NoButton);
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; }"
                                     "QLabel#qt_msgbox_informativelabel { min-width: 420px; }"));
    QPushButton *writeMine = nullptr;
    QPushButton *dropMine = nullptr;
    QPushButton *keepEditing = nullptr;
    // There are three layouts. A deleted row gets drop and back. A delete of a changed row gets
    // delete-anyway and don't-delete, with no way back. An edit of a changed row gets all three
    // buttons.
    if (!stored) {
        box.setInformativeText(QStringLiteral("Tego, co wpisano, nie zapisano. „Porzuć moje zmiany” zamknie edycję; "
                                              "„Wróć do edycji” zostawi wpisane wartości, aby można je było "
                                              "przepisać."));
        dropMine = addButton(box, QStringLiteral("Porzuć moje zmiany"), QStringLiteral("dropMineButton"),
                             QMessageBox::DestructiveRole);
        keepEditing = addButton(box, QStringLiteral("Wróć do edycji"), QStringLiteral("keepEditingButton"),
                                QMessageBox::RejectRole);
    } else if (deleting) {
        box.setInformativeText(QStringLiteral("Zapis wygląda teraz tak:\n%1\n\nGo nie usunięto. „Usuń mimo to” "
                                              "usunie go razem z tymi zmianami; „Nie usuwaj” pokaże go tak, jak "
                                              "jest zapisany.")
                                   .arg(whatChanged(*dataSet, *stored)));
        writeMine = addButton(box, QStringLiteral("Usuń mimo to"), QStringLiteral("writeMineButton"),
                              QMessageBox::AcceptRole);
        dropMine = addButton(box, QStringLiteral("Nie usuwaj"), QStringLiteral("dropMineButton"),
                             QMessageBox::RejectRole);
    } else {
        box.setInformativeText(QStringLiteral("Zapis wygląda teraz tak:\n%1\n\nTwoich zmian jeszcze nie zapisano. "
                                              "„Zapisz moje zmiany” zapisze to, co wpisano, w miejsce tamtych "
                                              "zmian (pola, których nie zmieniano, zostaną takie, jak są teraz); "
                                              "„Porzuć moje zmiany” zostawi zapis taki, jak jest zapisany; "
                                              "„Wróć do edycji” pokaże zapisane teraz wartości w polach, których "
                                              "nie zmieniano, a to, co wpisano, zostawi do poprawienia.")
                                   .arg(whatChanged(*dataSet, *stored)));
        writeMine = addButton(box, QStringLiteral("Zapisz moje zmiany"), QStringLiteral("writeMineButton"),
                              QMessageBox::AcceptRole);
        dropMine = addButton(box, QStringLiteral("Porzuć moje zmiany"), QStringLiteral("dropMineButton"),
                             QMessageBox::DestructiveRole);
        keepEditing = addButton(box, QStringLiteral("Wróć do edycji"), QStringLiteral("keepEditingButton"),
                                QMessageBox::RejectRole);
    }
    // Enter and Esc go to "Wróć do edycji" where it exists, otherwise to "Nie usuwaj". Neither of
    // them writes anything.
    box.setDefaultButton(keepEditing ? keepEditing : dropMine);
    box.setEscapeButton(keepEditing ? keepEditing : dropMine);
    box.exec();

    // The dataset may have gone while the box was open (the program closing).
    if (!qobject_cast<DataSet *>(error.conflictSource()))
        return ConflictChoice::KeepEditing;
    // writeMine is null when the row was deleted. The test keeps a null clickedButton() from
    // matching it.
    if (writeMine && box.clickedButton() == writeMine) {
        // The stored values become the base that the typed ones are posted over, and guardWrite()
        // then retries the post.
        dataSet->writeOver(*stored);
        return ConflictChoice::WriteMine;
    }
    if (box.clickedButton() == dropMine) {
        // Here stored may be empty, namely when the row was deleted meanwhile.
        dataSet->takeStored(stored);
        return ConflictChoice::DropMine;
    }
    // Seen: what is typed now is written over theirs by the next OK, and
    // the fields not typed in show theirs meanwhile.
    if (stored)
        dataSet->writeOver(*stored);
    // For a deleted row, stored is empty, and the dataset is left exactly as it was.
    return ConflictChoice::KeepEditing;
}

void askAboutConflictsInPlace()
{
    ControlErrors::setConflictHandler([](const QString &headline, const DbError &conflict) {
        // The handler answers true for WriteMine and DropMine, and false only when the user went
        // back to editing.
        return settleConflict(conflict, headline) != ConflictChoice::KeepEditing;
    });
}

} // namespace Ferolin
