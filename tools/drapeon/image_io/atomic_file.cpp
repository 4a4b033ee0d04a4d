#include "drapeon/image_io/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "drapeon/cli_error.h"

namespace cli {
namespace fs = std::filesystem;

namespace {
std::atomic<unsigned> g_tempCounter{0};

std::string errnoText() {
    return std::strerror(errno);
}

// Temporary names in flight, readable from a signal handler (which may only read and unlink): a slot
// is claimed (free -> writing), its path written, then published; the handler removes published ones.
constexpr int kSlots = 128;
enum SlotState : int { kFree = 0, kWriting = 1, kPublished = 2 };
struct TempSlot {
    std::atomic<int> state{kFree};
    char path[4096];
};
TempSlot g_slots[kSlots];

int registerTemp(const std::string& path) {
    if (path.size() >= sizeof(TempSlot::path)) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kWriting)) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(kPublished, std::memory_order_release);
        return i;
    }
    return -1;  // more files in flight than slots: this one is simply not cleaned on interruption
}

void unregisterTemp(int slot) {
    if (slot >= 0) g_slots[slot].state.store(kFree, std::memory_order_release);
}

// Holds off SIGINT and SIGTERM on this thread while a temporary file exists but is not yet
// registered, so an interruption cannot slip between the two and leave the file behind.
class InterruptionsHeld {
  public:
    InterruptionsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~InterruptionsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

  private:
    sigset_t previous_;
};
}  // namespace

void removeTemporaryFiles() noexcept {
    for (TempSlot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) == kPublished) ::unlink(slot.path);
    }
}

AtomicFile::AtomicFile(std::string finalPath, bool overwrite)
    : finalPath_(std::move(finalPath)), overwrite_(overwrite) {
    const fs::path target(finalPath_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "." + target.stem().string() + ".tmp" + std::to_string(getpid()) + "-" +
                                 std::to_string(g_tempCounter++) + target.extension().string();
        const fs::path temp = target.parent_path() / name;
        InterruptionsHeld held;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            ::close(fd);
            tempPath_ = temp.string();
            slot_ = registerTemp(tempPath_);
            return;
        }
        if (errno != EEXIST) throw CliError("cannot write " + finalPath_ + ": " + errnoText());
    }
    throw CliError("cannot write " + finalPath_ + ": no free temporary name in its folder");
}

AtomicFile::~AtomicFile() {
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    unregisterTemp(slot_);
}

void AtomicFile::write(const std::function<void(const std::string& tempPath)>& writeTo) {
    try {
        writeTo(tempPath_);
    } catch (const CliError& e) {
        std::string message = e.what();
        for (size_t at = message.find(tempPath_); at != std::string::npos;
             at = message.find(tempPath_, at + finalPath_.size()))
            message.replace(at, tempPath_.size(), finalPath_);
        throw CliError(message);
    }
}

void AtomicFile::commit() {
    if (overwrite_) {
        if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
            throw CliError("cannot write " + finalPath_ + ": " + errnoText());
    } else {
        // A hard link fails when the name exists, so another process cannot lose its file to us.
        if (::link(tempPath_.c_str(), finalPath_.c_str()) != 0) {
            if (errno == EEXIST)
                throw CliError("output " + finalPath_ + " already exists (use --overwrite to replace it)");
            // Folders that have no hard links: check, then rename (a small window, but never silent).
            if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
                throw CliError("cannot write " + finalPath_ + ": " + errnoText());
            if (::access(finalPath_.c_str(), F_OK) == 0)
                throw CliError("output " + finalPath_ + " already exists (use --overwrite to replace it)");
            if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
                throw CliError("cannot write " + finalPath_ + ": " + errnoText());
            committed_ = true;
            return;
        }
        ::unlink(tempPath_.c_str());
    }
    committed_ = true;
}

}  // namespace cli
