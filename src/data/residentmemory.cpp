/*
 * Fills peak and current resident KiB from the VmHWM and VmRSS lines of /proc/self/status; each
 * stays 0 if the file won't open or its line is missing.
 */
#include "residentmemory.h"

#include <QByteArray>
#include <QFile>

namespace Ferolin {

ResidentMemory residentMemory()
{
    ResidentMemory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    const auto kilobytes = [](const QByteArray &line) {
        // "VmRSS:   5120 kB" gives "5120 kB" after the colon, then field 5120.
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
    };
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            memory.peakKb = kilobytes(line);
        else if (line.startsWith("VmRSS:"))
            memory.currentKb = kilobytes(line);
    }
    return memory;
}

} // namespace Ferolin
