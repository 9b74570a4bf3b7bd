/*
 * Keeps text typed into a record that could not be stored, appending it as readable text to a file
 * in the program folder, and turns that file into a note at the next start. keep heads each entry
 * with the time and a name for the record from recordName, then writes only what was typed.
 * takeStartNotice reads the file, moves it aside under a dated name and quotes at most
 * longestShown characters of it.
 */
#include "recoveredtext.h"

#include "connection.h"
#include "dataset.h"
#include "dateformat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace Ferolin {

namespace {

// The note shows the start of the texts; the file holds them whole.
constexpr int longestShown = 1500;

// Dates and date-times use the program's own date format, so the file reads as the window does;
// any other value is its toString text.
QString shownValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return dateText(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return dateTimeText(value.toDateTime());
    return value.toString();
}

// The record by its key, and a short text of it (a pupil's name) to know it by.
QString recordName(const DataSet &dataSet)
{
    const QString table = dataSet.writtenTable();
    QStringList key;
    for (const QString &column : dataSet.connection()->primaryKey(table))
        key << QStringLiteral("%1 = %2").arg(column.toLower(), shownValue(dataSet.value(column)));
    const int row = dataSet.currentRow();
    QString known;
    const QStringList columns = dataSet.columnNames();
    // Takes the first column holding a trimmed string of 1 to 80 characters on a single line, and
    // stops once one is found. A stored row gives its stored value, and a new row gives its typed
    // value.
    for (int column = 0; column < columns.size() && known.isEmpty(); ++column) {
        const QVariant stored = dataSet.isStored(row) ? dataSet.storedValueAt(row, column) : dataSet.value(column);
        const QString text = stored.typeId() == QMetaType::QString ? stored.toString().trimmed() : QString();
        if (!text.isEmpty() && text.size() <= 80 && !text.contains(QLatin1Char('\n')))
            known = text;
    }
    // For table PUPILS with key ID 7 and a first short text „3a”, this gives: tabela pupils, zapis
    // id = 7 („3a”). A part with no key or no short text is left out.
    QString name = QStringLiteral("tabela %1").arg(table.toLower());
    if (!key.isEmpty())
        name += QStringLiteral(", zapis ") + key.join(QStringLiteral(", "));
    if (!known.isEmpty())
        name += QStringLiteral(" („%1”)").arg(known);
    return name;
}

} // namespace

QString RecoveredText::pendingFile(const QString &programFolder)
{
    // The folder is joined as given, with no separator added, so programFolder must already end in
    // one.
    return programFolder + QStringLiteral("odzyskane-teksty.txt");
}

QString RecoveredText::keep(const QString &programFolder, const DataSet &dataSet, const QString &reason)
{
    QStringList lines;
    lines << QStringLiteral("=== %1, %2")
                 .arg(dateTimeText(QDateTime::currentDateTime()), recordName(dataSet))
          << QStringLiteral("Nie zapisano, bo: %1").arg(reason.trimmed());
    const int row = dataSet.currentRow();
    const QStringList columns = dataSet.columnNames();
    for (int column = 0; column < columns.size(); ++column) {
        const QVariant typed = dataSet.value(column);
        // In a stored row, a column still holding its stored value is skipped, as is a null one,
        // so only what was typed is written. For a new row, every non-null column goes in.
        if (dataSet.isStored(row) && typed == dataSet.storedValueAt(row, column))
            continue;
        if (typed.isNull())
            continue;
        lines << QStringLiteral("--- %1:").arg(columns.at(column).toLower()) << shownValue(typed);
    }
    lines << QString();

    const QString path = pendingFile(programFolder);
    QFile file(path);
    // The file is opened for appending, so several failures at one ending follow one another. A
    // failure to open, write or flush throws, giving the native path and Qt's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)
        || file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 || !file.flush()) {
        throw std::runtime_error(QStringLiteral("Nie można zapisać pliku %1: %2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    }
    return path;
}

QString RecoveredText::takeStartNotice(const QString &programFolder)
{
    const QString pending = pendingFile(programFolder);
    QFile file(pending);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString text = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    // Renamed, the note is said once; the texts stay in the folder.
    QString kept = programFolder
                   + QStringLiteral("odzyskane-teksty-%1.txt")
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // If the rename fails, the note names the pending file itself, which is then read again at the
    // next start.
    if (!QFile::rename(pending, kept))
        kept = pending;
    // For example, a 2000-character text shows its first 1500 and an ellipsis; the file keeps all
    // of it.
    if (text.size() > longestShown)
        text = text.left(longestShown) + QStringLiteral("\n…");
    return QStringLiteral("Przy ostatnim zamknięciu programu nie udało się zapisać tekstu wpisanego w oknie "
                          "programu. Zachowano go w pliku „%1”; przepisz go tam, gdzie powinien być.\n\n%2")
        .arg(QDir::toNativeSeparators(kept), text);
}

} // namespace Ferolin
