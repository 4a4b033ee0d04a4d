// The crash trace: one plain-text line per milestone of a smart render or of the GPU renderer, so
// that the last line written locates a crash. Each line opens, appends to and closes the file.
//
// Nothing is written unless the user asks for it: the environment variable DRAPEON_TRACE_FILE names
// the file, or a folder to hold drapeon_vulkan_crash_trace.txt. A trace switched on by default would
// grow on every frame in a folder every user can write to. The file is kept below kTraceFileCap
// bytes: when full it is moved aside to NAME.1, replacing the one before, so the newest lines are
// always there and the two files together stay below twice the cap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kTraceFileVariable = "DRAPEON_TRACE_FILE";
inline constexpr const char* kTraceFileName = "drapeon_vulkan_crash_trace.txt";
inline constexpr uint64_t kTraceFileCap = 1u << 20;  // about 2,000 frames of smart-render lines

// The trace file the user chose, or "" when tracing is off.
std::string traceFilePath();

// Milliseconds since 1 January 1970, reduced modulo 100000 (wraps every 100 seconds).
int64_t traceTimeStamp();

// 64-bit FNV-1a over the id's four bytes, least significant first, reduced modulo 10000.
int64_t traceThreadTag(uint32_t threadId);

// "[stamp][tTAG][SR] message\n" and "[stamp][tid:ID] message\n".
std::string formatSmartRenderTraceLine(int64_t timeStamp, uint32_t threadId, std::string_view message);
std::string formatGpuTraceLine(int64_t timeStamp, unsigned long threadId, std::string_view message);

// Append one line to the trace file, when there is one; a file that cannot be opened drops the line
// silently.
void traceSmartRender(std::string_view message);
void traceGpu(std::string_view message);
