#pragma once

#include <QtGlobal>

namespace Ferolin {

// The process's resident memory, in KiB, as /proc/self/status gives it
// (both 0 where it cannot be read): what the start-up probe reports and
// the benchmarks compare.
struct ResidentMemory
{
    qint64 peakKb = 0;    // VmHWM
    qint64 currentKb = 0; // VmRSS
};
ResidentMemory residentMemory();

} // namespace Ferolin
