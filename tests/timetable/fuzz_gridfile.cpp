// libFuzzer target for the grid file reader: whatever the bytes, reading must
// end (with a grid or a GridFileError), and a grid read from them, once its
// cells hold no line break, must come back unchanged from a write and a read.
// Built by scripts/fuzz.sh, not by the normal build.

#include "gridfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Ferolin;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    TextGrid grid(3, 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            grid.setCell(row, column, QStringLiteral("stare"));
    try {
        readGridBytes(bytes, grid);
    } catch (const GridFileError &) {
        return 0;
    }
    if (grid.rowCount() < 1 || grid.columnCount() < 3)
        std::abort();

    TextGrid clean(grid.rowCount(), grid.columnCount());
    for (int row = 0; row < grid.rowCount(); ++row)
        for (int column = 0; column < grid.columnCount(); ++column)
            clean.setCell(row, column, singleLineCellText(grid.cell(row, column)));
    TextGrid read;
    readGridBytes(gridFileBytes(clean), read);
    if (!(read == clean))
        std::abort();
    return 0;
}
