/*
 * Appends diagnostic text to files in the system's temporary folder and keeps each file bounded,
 * with one implementation for Windows and one for POSIX systems. A caller is expected to call
 * makeRoomInPrivateFile first, so a full file is renamed to ".1" and the following
 * appendToPrivateFile creates a fresh file. diagnosticFilePath builds the path that both functions
 * take.
 */
#include "platform/private_append.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)

bool appendToPrivateFile(const std::string& path, std::string_view text) {
    HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

bool makeRoomInPrivateFile(const std::string& path, uint64_t maxBytes) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    // A failed attribute query counts as "no file yet" and returns true, so the append that
    // follows creates the file.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return true;  // no file yet
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
    // The size arrives as two 32-bit halves; for example high 1 and low 16 give 4294967312 bytes.
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size < maxBytes) return true;
    return MoveFileExA(path.c_str(), (path + ".1").c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

namespace {
const char* const kDiagnosticFolder = "C:\\temp";
}  // namespace

#else

bool appendToPrivateFile(const std::string& path, std::string_view text) {
    // O_NONBLOCK makes opening a FIFO without a reader fail instead of waiting for one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    struct stat info {};
    // These checks run on the opened descriptor, so they describe the file actually written to,
    // not whatever the name points at later.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    while (ok && !text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        // A write interrupted by a signal is retried; a short write loops with the rest, and a
        // zero-byte write counts as failure so the loop cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

bool makeRoomInPrivateFile(const std::string& path, uint64_t maxBytes) {
    struct stat info {};
    // lstat looks at a link itself rather than its target; a missing file means there is room,
    // while any other error refuses the append.
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
    // A file exactly at the limit is rotated: with maxBytes 1000, a 1000-byte file is moved aside.
    if (static_cast<uint64_t>(info.st_size) < maxBytes) return true;
    // rename() replaces the name ".1" itself, never what a link there points to.
    return ::rename(path.c_str(), (path + ".1").c_str()) == 0;
}

namespace {
const char* const kDiagnosticFolder = "/tmp";
}  // namespace

#endif

std::string diagnosticFilePath(std::string_view fileName) {
    return (std::filesystem::path(kDiagnosticFolder) / fileName).string();
}

}  // namespace platform
