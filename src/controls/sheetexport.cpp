/*
 * Writes what an item view shows as a semicolon-separated CSV, and links that to a save dialog and
 * a context menu action. sheetBytes walks the view's visible columns in visual order and its
 * visible rows, taking each cell's text from SheetTextRole or the display role. saveAsSheet writes
 * the bytes and names the file in any error; askAndSaveAsSheet asks for the path first. All these
 * calls share the last folder saved to.
 */
#include "sheetexport.h"

#include "controlerrors.h"
#include "dateformat.h"
#include "filedialogs.h"
#include "tabulartext.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTableView>
#include <QTreeView>

namespace Ferolin {

namespace {

// The list name is kept as a dynamic property of the view. The action reads the name that is
// current when it fires, and a later offerSaveAsSheet only changes it.
const char *const listNameProperty = "sheetListName";

QHeaderView *columnHeader(const QAbstractItemView &view)
{
    if (const auto *table = qobject_cast<const QTableView *>(&view))
        return table->horizontalHeader();
    if (const auto *tree = qobject_cast<const QTreeView *>(&view))
        return tree->header();
    // Views of other kinds have no column header, so every model column is taken in model order.
    return nullptr;
}

bool rowHidden(const QAbstractItemView &view, int row)
{
    if (const auto *table = qobject_cast<const QTableView *>(&view))
        return table->isRowHidden(row);
    if (const auto *tree = qobject_cast<const QTreeView *>(&view))
        return tree->isRowHidden(row, tree->rootIndex());
    return false;
}

QString cellText(const QModelIndex &index)
{
    QVariant value = index.data(SheetTextRole);
    if (!value.isValid())
        value = index.data(Qt::DisplayRole);
    // A model holding dates rather than their texts still gives the
    // program's form, never the ISO one QVariant would write.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime());
    default:
        return value.toString();
    }
}

QString &lastFolder()
{
    // The documents folder is used for the first save; after that, the folder last saved into, for
    // the rest of the process.
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

} // namespace

void askAndSaveAsSheet(QWidget *parent, const QAbstractItemView &view, const QString &listName)
{
    QString path = askSaveFileName(parent, QStringLiteral("Zapisz jako arkusz"),
                                   proposedFilePath(lastFolder(), listName, QStringLiteral("lista"),
                                                    QStringLiteral(".csv")),
                                   QStringLiteral("Arkusz CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // A name without the csv suffix gets it appended: "lista.txt" becomes "lista.txt.csv", while
    // "LISTA.CSV" stays as it is.
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".csv");
    // The folder is remembered before writing, so it is kept even when the write fails.
    lastFolder() = QFileInfo(path).absolutePath();
    ControlErrors::guard(QStringLiteral("Nie udało się zapisać arkusza."), [&] { saveAsSheet(view, path); });
}

QByteArray sheetBytes(const QAbstractItemView &view)
{
    const QAbstractItemModel *model = view.model();
    const QHeaderView *header = columnHeader(view);
    if (!model)
        return TabularText::encodeUtf8WithBom({});

    QList<int> columns;
    QStringList titles;
    for (int visual = 0; visual < model->columnCount(view.rootIndex()); ++visual) {
        // Visual positions are mapped to model columns, so a column the user dragged elsewhere is
        // written where it is shown. A position with no column (-1) is skipped.
        const int column = header ? header->logicalIndex(visual) : visual;
        if (column < 0 || (header && header->isSectionHidden(column)))
            continue;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        // A column with empty header text is dropped together with its cells, because columns and
        // titles grow together.
        if (title.isEmpty())
            continue;
        columns << column;
        titles << TabularText::sheetField(title);
    }

    TabularText::WriteOptions options;
    options.separator = u';';
    QString text;
    TabularText::appendRecord(text, titles, options);
    const QModelIndex root = view.rootIndex();
    QStringList fields;
    for (int row = 0; row < model->rowCount(root); ++row) {
        if (rowHidden(view, row))
            continue;
        fields.clear();
        // Only the kept columns are written, in visual order, so each record lines up with the
        // titles.
        for (const int column : std::as_const(columns))
            fields << TabularText::sheetField(cellText(model->index(row, column, root)));
        TabularText::appendRecord(text, fields, options);
    }
    return TabularText::encodeUtf8WithBom(text);
}

void saveAsSheet(const QAbstractItemView &view, const QString &path)
{
    // The rethrown error keeps its kind; only its text gains the file path in native separators.
    try {
        TabularText::writeFile(path, sheetBytes(view));
    } catch (const TabularText::Error &error) {
        // The reason alone ("brak uprawnień") would not say which file.
        throw TabularText::Error(error.kind(), QStringLiteral("Nie można zapisać pliku „%1”. %2")
                                                   .arg(QDir::toNativeSeparators(path), error.reason()));
    }
}

void offerSaveAsSheet(QAbstractItemView *view, const QString &listName)
{
    view->setProperty(listNameProperty, listName);
    // The property is set before this check, so a second call updates the name and then stops here
    // without adding a second action.
    if (view->findChild<QAction *>(QStringLiteral("saveAsSheetAction"), Qt::FindDirectChildrenOnly))
        return;
    auto *action = new QAction(QStringLiteral("Zapisz jako arkusz…"), view);
    action->setObjectName(QStringLiteral("saveAsSheetAction"));
    QObject::connect(action, &QAction::triggered, view, [view] {
        askAndSaveAsSheet(view, *view, view->property(listNameProperty).toString());
    });
    view->addAction(action);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
}

} // namespace Ferolin
