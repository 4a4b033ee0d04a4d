// Wall-clock time and the operating system's id of the calling thread.
#pragma once

#include <cstdint>

// Milliseconds since 1 January 1970, UTC.
int64_t WallClockMilliseconds();

// The kernel's id of the calling thread (distinct between threads alive at the same time).
uint32_t CurrentThreadId();
