// A mutex shared by every process of the user that opens the same name. Its holder's death releases it,
// so a crashed process never blocks the others.
#pragma once

#include <mutex>
#include <string>

class NamedMutex {
  public:
    // Opens (creating when needed) the lock of this name. Characters other than letters, digits, '-' and
    // '_' are replaced, so the name can never reach outside the lock directory. When the lock file cannot
    // be used the mutex still excludes the threads of this process and `crossProcess()` is false.
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    void lock();
    void unlock();
    bool crossProcess() const { return fd_ >= 0; }

  private:
    std::mutex inProcess_;  // a file lock is per open file, so threads of this process need their own
    int fd_ = -1;
};

// The per-user directory that holds lock files, created private to the user when needed; empty when no
// safe directory is available.
std::string UserLockDirectory();
