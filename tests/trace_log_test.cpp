#include "render/trace_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/private_append.h"

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under the build's temporary directory, removed afterwards.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        path = std::filesystem::temp_directory_path() /
               ("drapeon_trace_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

TEST(TraceLog, ThreadTagIsFnv1aOverTheFourBytesOfTheId) {
    // Worked by hand from the FNV-1a definition: id 0 hashes four zero bytes.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = 0; i < 4; ++i) hash *= 0x100000001b3ull;
    EXPECT_EQ(traceThreadTag(0), static_cast<int64_t>(hash % 10000));

    // Byte order matters: least significant byte first.
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t byte : {0x04, 0x03, 0x02, 0x01}) h = (h ^ byte) * 0x100000001b3ull;
    EXPECT_EQ(traceThreadTag(0x01020304u), static_cast<int64_t>(h % 10000));
    EXPECT_NE(traceThreadTag(0x01020304u), traceThreadTag(0x04030201u));
}

TEST(TraceLog, LinesKeepLeadingZerosAndTheirFormat) {
    const std::string tag = [] {
        char text[8];
        std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(traceThreadTag(77)));
        return std::string(text);
    }();
    EXPECT_EQ(formatSmartRenderTraceLine(123, 77, "SmartRender ENTRY"),
              "[00123][t" + tag + "][SR] SmartRender ENTRY\n");
    EXPECT_EQ(formatGpuTraceLine(99999, 4242, "Initialize"), "[99999][tid:4242] Initialize\n");
    EXPECT_EQ(formatGpuTraceLine(0, 1, ""), "[00000][tid:1] \n");
}

TEST(TraceLog, TimeStampWrapsEveryHundredSeconds) {
    const int64_t stamp = traceTimeStamp();
    EXPECT_GE(stamp, 0);
    EXPECT_LT(stamp, 100000);
}

TEST(TraceLog, FileLivesInTheTemporaryFolder) {
    const std::filesystem::path path = traceFilePath();
    EXPECT_EQ(path.filename(), "drapeon_vulkan_crash_trace.txt");
    EXPECT_EQ(path.parent_path(), std::filesystem::path(platform::temporaryDirectory()));
}

TEST(PrivateAppend, CreatesAFileOnlyItsOwnerCanReadAndAppendsLines) {
    ScratchDir dir;
    const auto file = dir.path / "trace.txt";
    ASSERT_TRUE(platform::appendToPrivateFile(file.string(), "one\n"));
    ASSERT_TRUE(platform::appendToPrivateFile(file.string(), "two\n"));
    EXPECT_EQ(readAll(file), "one\ntwo\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(PrivateAppend, RefusesSymbolicLinksAndFifos) {
    ScratchDir dir;
    const auto target = dir.path / "victim.txt";
    std::ofstream(target) << "keep";
    const auto link = dir.path / "link.txt";
    std::filesystem::create_symlink(target, link);
    EXPECT_FALSE(platform::appendToPrivateFile(link.string(), "line\n"));
    EXPECT_EQ(readAll(target), "keep");

    // A FIFO without a reader would block an ordinary open for writing.
    const auto fifo = dir.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(platform::appendToPrivateFile(fifo.string(), "line\n"));
}

TEST(PrivateAppend, MissingFolderDropsTheLine) {
    ScratchDir dir;
    EXPECT_FALSE(platform::appendToPrivateFile((dir.path / "absent" / "trace.txt").string(), "line\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "absent"));
}

}  // namespace
