/*
 * Gives wall-clock milliseconds through std::chrono, and the calling thread's kernel id through
 * the Windows call or the gettid system call elsewhere.
 */
#include "platform/clock_and_thread.h"

#include <chrono>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

int64_t WallClockMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

uint32_t CurrentThreadId() {
#if defined(_WIN32)
    return static_cast<uint32_t>(GetCurrentThreadId());
#else
    return static_cast<uint32_t>(syscall(SYS_gettid));
#endif
}
