// The crash trace: one plain-text line per milestone of a smart render or of the GPU renderer, so
// that the last line written locates a crash. Each line opens, appends to and closes the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kTraceFileName = "drapeon_vulkan_crash_trace.txt";

// The trace file in the system's temporary folder.
std::string traceFilePath();

// Milliseconds since 1 January 1970, reduced modulo 100000 (wraps every 100 seconds).
int64_t traceTimeStamp();

// 64-bit FNV-1a over the id's four bytes, least significant first, reduced modulo 10000.
int64_t traceThreadTag(uint32_t threadId);

// "[stamp][tTAG][SR] message\n" and "[stamp][tid:ID] message\n".
std::string formatSmartRenderTraceLine(int64_t timeStamp, uint32_t threadId, std::string_view message);
std::string formatGpuTraceLine(int64_t timeStamp, unsigned long threadId, std::string_view message);

// Append one line to the trace file; a file that cannot be opened drops the line silently.
void traceSmartRender(std::string_view message);
void traceGpu(std::string_view message);
