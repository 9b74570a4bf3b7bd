#include "gridfile.h"

namespace Ferolin {

namespace {

constexpr QChar comma = u',';
// Stands for CR LF inside a field that holds a comma.
constexpr QChar lineBreakMark = u'\x0B';

// The fields as every version of the program has written them: an empty
// cell as two quotation marks, a line break bare unless the cell holds a
// comma, where CR LF becomes U+000B.
const TabularText::WriteOptions gridWriting{comma, true, false};

QString fieldOfCell(const QString &cellText)
{
    if (!cellText.contains(comma))
        return cellText;
    QString text = cellText;
    return text.replace(QStringLiteral("\r\n"), QString(lineBreakMark));
}

QString cellOfField(QString field)
{
    return field.replace(lineBreakMark, QStringLiteral("\r\n"));
}

QString named(const QString &path)
{
    return path.isEmpty() ? QString() : QStringLiteral(" „%1”").arg(path);
}

GridFileError refusal(const QString &path, const QString &reason)
{
    return GridFileError(GridFileError::Kind::Refused,
                         QStringLiteral("Nie można odczytać planu zajęć z pliku%1. %2").arg(named(path), reason));
}

// path: for the messages; empty when the bytes come from no file.
void readGrid(const QByteArray &bytes, TextGrid &grid, const QString &path)
{
    TabularText::Table table;
    try {
        TabularText::checkSize(bytes.size(), gridFileLimits.bytes);
        const QString text = TabularText::decode(bytes);
        if (text.isEmpty())
            throw GridFileError(GridFileError::Kind::Empty, QStringLiteral("Plik%1 jest pusty").arg(named(path)));
        table = TabularText::parse(text, gridFileLimits);
    } catch (const TabularText::Error &error) {
        throw refusal(path, error.reason());
    }

    GridBuilder builder;
    for (int row = 0; row < table.rows.size(); ++row) {
        builder.startRow();
        for (const QString &field : std::as_const(table.rows[row]))
            builder.appendCell(cellOfField(field));
        // Columns the record did not reach keep what the grid held there.
        builder.appendStoredCells(grid, row, builder.cellsInRow());
    }
    grid = builder.finish(grid.columnCount());
}

} // namespace

QByteArray gridFileBytes(const TextGrid &grid)
{
    QString text;
    QStringList fields;
    for (int row = 0; row < grid.rowCount(); ++row) {
        fields.clear();
        for (int column = 0; column < grid.columnCount(); ++column)
            fields.append(fieldOfCell(grid.cell(row, column)));
        TabularText::appendRecord(text, fields, gridWriting);
    }
    return TabularText::encodeUtf16Le(text);
}

void writeGridFile(const TextGrid &grid, const QString &path)
{
    try {
        const QByteArray bytes = gridFileBytes(grid);
        // Never a file the reader would refuse.
        TabularText::checkSize(bytes.size(), gridFileLimits.bytes);
        TabularText::writeFile(path, bytes);
    } catch (const TabularText::Error &error) {
        throw GridFileError(GridFileError::Kind::CannotCreate,
                            QStringLiteral("Nie można utworzyć pliku „%1”. %2").arg(path, error.reason()));
    }
}

void readGridBytes(const QByteArray &bytes, TextGrid &grid)
{
    readGrid(bytes, grid, QString());
}

void readGridFile(const QString &path, TextGrid &grid)
{
    QByteArray bytes;
    try {
        bytes = TabularText::readFile(path, gridFileLimits.bytes);
    } catch (const TabularText::Error &error) {
        if (error.kind() == TabularText::Error::Kind::TooLarge)
            throw refusal(path, error.reason());
        throw GridFileError(GridFileError::Kind::CannotOpen,
                            QStringLiteral("Nie można otworzyć pliku „%1”. %2").arg(path, error.reason()));
    }
    readGrid(bytes, grid, path);
}

QString singleLineCellText(QString text)
{
    for (QChar &character : text) {
        if (character == u'\r' || character == u'\n' || character == lineBreakMark)
            character = u' ';
    }
    return text;
}

} // namespace Ferolin
