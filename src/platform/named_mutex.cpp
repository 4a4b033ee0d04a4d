/*
 * Builds a mutex shared across processes from a std::mutex plus a lock file. lock takes the thread
 * mutex first and then an exclusive flock; unlock releases them in reverse. The lock directory
 * comes from XDG_RUNTIME_DIR or a per-uid path under /tmp.
 */
#include "platform/named_mutex.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A directory we may trust: a real directory (not a link), owned by us, writable by nobody else.
bool isPrivateDirectory(const std::string& path) {
    struct stat info {};
    // lstat rather than stat, so a symbolic link in the directory's place fails S_ISDIR.
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string lockFileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        out += keep ? c : '_';
    }
    if (out.empty()) out = "_";
    return out + ".lock";
}

}  // namespace

std::string UserLockDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        const std::string dir = std::string(runtime) + "/drapeon";
        // EEXIST lets an existing directory through, and isPrivateDirectory then decides whether
        // it may be used.
        if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
            if (isPrivateDirectory(dir)) return dir;
        }
    }
    const std::string dir = "/tmp/drapeon-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return isPrivateDirectory(dir) ? dir : std::string();
}

NamedMutex::NamedMutex(const std::string& name) {
    const std::string dir = UserLockDirectory();
    if (dir.empty()) return;
    const std::string path = dir + "/" + lockFileName(name);
    // O_NOFOLLOW refuses a symbolic link at the lock path; when open fails, fd_ stays negative and
    // only the thread mutex applies.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0) close(fd_);
}

void NamedMutex::lock() {
    inProcess_.lock();
    if (fd_ >= 0) {
        // A flock interrupted by a signal is retried; any other error leaves only the thread mutex
        // held.
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

void NamedMutex::unlock() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
    inProcess_.unlock();
}
