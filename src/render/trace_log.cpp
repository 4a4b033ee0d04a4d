/*
 * Builds crash-trace lines, each made of a time stamp, a thread tag and a message, and appends
 * them to the file that the environment variable names. Nothing happens when the variable is
 * unset. The path is looked up again for every line. One process-wide mutex serialises making room
 * in the file and appending to it.
 */
#include "render/trace_log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/clock_and_thread.h"
#include "platform/private_append.h"

std::string traceFilePath() {
    const char* chosen = std::getenv(kTraceFileVariable);
    // An unset or empty variable means tracing is off. The non-empty check also makes path.back()
    // below valid.
    if (!chosen || !*chosen) return {};
    std::string path = chosen;
    std::error_code error;
    // Anything not known to be a directory is used as the file itself, including a path whose
    // check fails.
    if (!std::filesystem::is_directory(path, error)) return path;
#if defined(_WIN32)
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    if (path.back() != separator) path += separator;
    return path + kTraceFileName;
}

int64_t traceTimeStamp() {
    // For example, 1234567 ms gives 34567, which %05lld prints as five digits.
    return WallClockMilliseconds() % 100000;
}

int64_t traceThreadTag(uint32_t threadId) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = 0; i < 4; ++i) {
        hash ^= (threadId >> (8 * i)) & 0xffu;
        hash *= 0x100000001b3ull;
    }
    // The remainder lies in 0 to 9999, so %04lld always prints four digits.
    return static_cast<int64_t>(hash % 10000u);
}

namespace {

std::string formatLine(const char* format, int64_t timeStamp, auto id, std::string_view message) {
    // The message is passed with an explicit length: it need not be NUL-terminated.
    const int length = static_cast<int>(message.size());
    // A first snprintf with no buffer only measures the length. A negative result (an encoding
    // error) or zero gives an empty line.
    const int needed =
        std::snprintf(nullptr, 0, format, static_cast<long long>(timeStamp), id, length, message.data());
    if (needed <= 0) return {};
    std::string line(static_cast<size_t>(needed), '\0');
    // One more than the string's length is passed, so snprintf's terminating NUL lands on the
    // std::string's own terminator and all `needed` characters are kept.
    std::snprintf(line.data(), line.size() + 1, format, static_cast<long long>(timeStamp), id, length,
                  message.data());
    return line;
}

}  // namespace

std::string formatSmartRenderTraceLine(int64_t timeStamp, uint32_t threadId, std::string_view message) {
    return formatLine("[%05lld][t%04lld][SR] %.*s\n", timeStamp,
                      static_cast<long long>(traceThreadTag(threadId)), message);
}

std::string formatGpuTraceLine(int64_t timeStamp, unsigned long threadId, std::string_view message) {
    return formatLine("[%05lld][tid:%lu] %.*s\n", timeStamp, threadId, message);
}

namespace {

void appendTraceLine(const std::string& line) {
    const std::string path = traceFilePath();
    if (path.empty()) return;
    // Moving a full file aside and appending are one step for the threads of this process, so that
    // two threads never both move it (the second would throw away the first one's fresh file).
    static std::mutex rotation;
    const std::lock_guard lock(rotation);
    // The line is written only when makeRoomInPrivateFile reports success.
    if (platform::makeRoomInPrivateFile(path, kTraceFileCap)) platform::appendToPrivateFile(path, line);
}

}  // namespace

void traceSmartRender(std::string_view message) {
    appendTraceLine(formatSmartRenderTraceLine(traceTimeStamp(), CurrentThreadId(), message));
}

void traceGpu(std::string_view message) {
    appendTraceLine(formatGpuTraceLine(traceTimeStamp(), CurrentThreadId(), message));
}
