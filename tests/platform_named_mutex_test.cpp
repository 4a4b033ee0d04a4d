/*
 * Checks NamedMutex, a lock found by name. Two objects built from one name exclude each other even
 * inside one process. A process that exits holding the lock does not block later holders. Names
 * become lock files inside a directory only its owner may access.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/named_mutex.h"

namespace {

TEST(NamedMutex, ExcludesAnotherHolderOfTheSameName) {
    NamedMutex first("drapeon_test_exclusion");
    NamedMutex second("drapeon_test_exclusion");
    ASSERT_TRUE(first.crossProcess());
    first.lock();
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        second.lock();
        acquired = true;
        second.unlock();
    });
    // The other thread gets 50 ms to take the lock and must still be waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired);
    first.unlock();
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(NamedMutex, ADeadHolderReleasesTheLock) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedMutex held("drapeon_test_dead_holder");
        held.lock();
        // _exit runs no destructors, so nothing in the child releases the lock.
        _exit(0);  // dies holding the lock, as a crashed process would
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    NamedMutex mutex("drapeon_test_dead_holder");
    mutex.lock();  // would hang if the dead process still held it
    mutex.unlock();
}

TEST(NamedMutex, NamesStayInsideThePrivateLockDirectory) {
    const std::string dir = UserLockDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    NamedMutex mutex("Local\\../../escape");
    EXPECT_TRUE(mutex.crossProcess());
    // Each of the seven backslash, dot and slash characters in "\\../../" becomes '_', so the name
    // cannot climb out of the directory.
    EXPECT_TRUE(std::filesystem::exists(dir + "/Local_______escape.lock"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir).parent_path() / "escape.lock"));
}

}  // namespace
