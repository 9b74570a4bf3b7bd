// Loaded into the cutter (LD_PRELOAD) to end it as a power cut would at a
// chosen page write of a database's delta file: the process is killed at the
// FEROLIN_CUT_DELTA_WRITE-th write to a file whose name ends in ".delta",
// before that write reaches the file. Other files are written as usual.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> deltaWrites{0};

bool isDelta(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 6)
        return false;
    target[length] = '\0';
    return std::strcmp(target + length - 6, ".delta") == 0;
}

void cutBefore(int fd)
{
    const char *at = std::getenv("FEROLIN_CUT_DELTA_WRITE");
    if (at && isDelta(fd) && ++deltaWrites == std::atoi(at))
        ::raise(SIGKILL);
}

template<typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t pwrite64(int fd, const void *buffer, size_t length, off64_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    cutBefore(fd);
    return next(fd, buffer, length, offset);
}

ssize_t pwrite(int fd, const void *buffer, size_t length, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    cutBefore(fd);
    return next(fd, buffer, length, offset);
}

} // extern "C"
