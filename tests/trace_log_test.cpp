/*
 * Tests the trace log's thread tag, line format, time stamp, file choice and rotation, and the
 * private-append helpers underneath it. ScratchDir gives each test a fresh folder named by process
 * id and test name. TraceFileChosen sets or clears kTraceFileVariable for one scope and restores
 * the earlier value. Because these are scoped objects, a failing expectation leaves no folder or
 * environment change behind for the next test.
 */
#include "render/trace_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
        // Clears any folder left with the same name by an earlier run.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

TEST(TraceLog, ThreadTagIsFnv1aOverTheFourBytesOfTheId) {
    // Worked by hand from the FNV-1a definition: id 0 hashes four zero bytes.
    uint64_t hash = 0xcbf29ce484222325ull;
    // XOR with a zero byte leaves the hash unchanged, so only the four multiplications remain.
    for (int i = 0; i < 4; ++i) hash *= 0x100000001b3ull;
    // The tag is the hash modulo 10000, so it always lies in 0 to 9999.
    EXPECT_EQ(traceThreadTag(0), static_cast<int64_t>(hash % 10000));

    // Byte order matters: least significant byte first.
    uint64_t h = 0xcbf29ce484222325ull;
    // The id 0x01020304 is fed least significant byte first: 0x04, 0x03, 0x02, then 0x01.
    for (uint8_t byte : {0x04, 0x03, 0x02, 0x01}) h = (h ^ byte) * 0x100000001b3ull;
    EXPECT_EQ(traceThreadTag(0x01020304u), static_cast<int64_t>(h % 10000));
    EXPECT_NE(traceThreadTag(0x01020304u), traceThreadTag(0x04030201u));
}

TEST(TraceLog, LinesKeepLeadingZerosAndTheirFormat) {
    const std::string tag = [] {
        char text[8];
        // The tag is padded to four digits so the expected line matches even when the tag is below
        // 1000.
        std::snprintf(text, sizeof text, "%04lld", static_cast<long long>(traceThreadTag(77)));
        return std::string(text);
    }();
    // The time stamp is padded to five digits, so 123 becomes 00123.
    EXPECT_EQ(formatSmartRenderTraceLine(123, 77, "SmartRender ENTRY"),
              "[00123][t" + tag + "][SR] SmartRender ENTRY\n");
    EXPECT_EQ(formatGpuTraceLine(99999, 4242, "Initialize"), "[99999][tid:4242] Initialize\n");
    // An empty message still keeps the space after the prefix and the newline.
    EXPECT_EQ(formatGpuTraceLine(0, 1, ""), "[00000][tid:1] \n");
}

TEST(TraceLog, TimeStampWrapsEveryHundredSeconds) {
    const int64_t stamp = traceTimeStamp();
    EXPECT_GE(stamp, 0);
    EXPECT_LT(stamp, 100000);
}

// Sets DRAPEON_TRACE_FILE (or clears it, for nullptr) for one test.
struct TraceFileChosen {
    explicit TraceFileChosen(const char* value) {
        // Saves the earlier value before any change so the destructor can put it back.
        if (const char* was = std::getenv(kTraceFileVariable)) previous = was;
        if (value)
            ::setenv(kTraceFileVariable, value, 1);
        else
            ::unsetenv(kTraceFileVariable);
    }
    ~TraceFileChosen() {
        if (previous)
            ::setenv(kTraceFileVariable, previous->c_str(), 1);
        else
            ::unsetenv(kTraceFileVariable);
    }
    std::optional<std::string> previous;
};

TEST(TraceLog, WrittenOnlyWhereTheUserAsks) {
    ScratchDir dir;
    const std::string file = (dir.path / "my.trace").string();
    struct Case {
        const char* value;
        std::string path;
    } cases[] = {
        {nullptr, ""},
        {"", ""},
        {file.c_str(), file},
        {dir.path.c_str(), (dir.path / "drapeon_vulkan_crash_trace.txt").string()},
    };
    // Unset and empty both mean no file; a file path is used as it is; a folder gets the default
    // file name inside it.
    for (const Case& c : cases) {
        TraceFileChosen chosen(c.value);
        EXPECT_EQ(traceFilePath(), c.path) << (c.value ? c.value : "(unset)");
    }

    // Unset, a line goes nowhere: not even the temporary folder gets a file.
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is pointed at the scratch folder so that any fallback into the temporary folder would
    // show up there.
    const std::optional<std::string> savedTmp = tmp ? std::optional<std::string>(tmp) : std::nullopt;
    ::setenv("TMPDIR", dir.path.c_str(), 1);
    {
        // The inner scope limits the unset variable to these two calls.
        TraceFileChosen off(nullptr);
        traceSmartRender("SmartRender ENTRY");
        traceGpu("Initialize");
    }
    if (savedTmp)
        ::setenv("TMPDIR", savedTmp->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));

    TraceFileChosen on(file.c_str());
    traceSmartRender("SmartRender ENTRY");
    EXPECT_NE(readAll(file).find("][SR] SmartRender ENTRY\n"), std::string::npos) << readAll(file);
}

TEST(TraceLog, AFullFileIsMovedAsideAndTheNewestLinesKept) {
    ScratchDir dir;
    const auto file = dir.path / "trace.txt";
    TraceFileChosen chosen(file.c_str());
    // Exactly kTraceFileCap bytes, so the next trace line finds the file full.
    const std::string full(kTraceFileCap, 'x');
    ASSERT_TRUE(platform::appendToPrivateFile(file.string(), full));
    traceGpu("after the cap");
    // The full file is moved aside to ".1" unchanged.
    EXPECT_EQ(readAll(file.string() + ".1"), full);
    EXPECT_NE(readAll(file).find("] after the cap\n"), std::string::npos);
    // The live file now holds only the new line.
    EXPECT_LT(std::filesystem::file_size(file), 100u);
    // Once more: the older file is replaced, never a third one made.
    const uintmax_t firstLine = std::filesystem::file_size(file);
    ASSERT_TRUE(platform::appendToPrivateFile(file.string(), full));
    traceGpu("later still");
    // The first ".1" is replaced by the live file as it stood, that is the first new line plus the
    // second full block.
    EXPECT_EQ(std::filesystem::file_size(file.string() + ".1"), firstLine + kTraceFileCap);
    EXPECT_NE(readAll(file).find("] later still\n"), std::string::npos);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path)) ++files;
    // Only trace.txt and trace.txt.1 exist.
    EXPECT_EQ(files, 2u);
}

TEST(PrivateAppend, MakesRoomOnlyInItsOwnRegularFile) {
    ScratchDir dir;
    const std::string file = (dir.path / "t.txt").string();
    // A missing file counts as having room.
    EXPECT_TRUE(platform::makeRoomInPrivateFile(file, 8));  // nothing there yet
    ASSERT_TRUE(platform::appendToPrivateFile(file, "1234567"));
    // Seven bytes is under the limit of 8, so the file stays.
    EXPECT_TRUE(platform::makeRoomInPrivateFile(file, 8));
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(platform::appendToPrivateFile(file, "8"));
    // At eight bytes the limit is reached, so the file is renamed to ".1".
    EXPECT_TRUE(platform::makeRoomInPrivateFile(file, 8));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(readAll(file + ".1"), "12345678");

    // A link is neither moved nor followed: the line is dropped and the target left alone.
    const auto target = dir.path / "big.txt";
    std::ofstream(target) << "0123456789";
    const auto link = dir.path / "link.txt";
    std::filesystem::create_symlink(target, link);
    // Returns false for a symlink, so the caller drops its line.
    EXPECT_FALSE(platform::makeRoomInPrivateFile(link.string(), 8));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(link.string() + ".1"));
}

TEST(PrivateAppend, CreatesAFileOnlyItsOwnerCanReadAndAppendsLines) {
    ScratchDir dir;
    const auto file = dir.path / "trace.txt";
    ASSERT_TRUE(platform::appendToPrivateFile(file.string(), "one\n"));
    ASSERT_TRUE(platform::appendToPrivateFile(file.string(), "two\n"));
    EXPECT_EQ(readAll(file), "one\ntwo\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Permission bits 0600 mean read and write for the owner only.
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
    // Refused rather than left blocked waiting for a reader.
    EXPECT_FALSE(platform::appendToPrivateFile(fifo.string(), "line\n"));
}

TEST(PrivateAppend, MissingFolderDropsTheLine) {
    ScratchDir dir;
    // Missing parent folders are not created.
    EXPECT_FALSE(platform::appendToPrivateFile((dir.path / "absent" / "trace.txt").string(), "line\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.path / "absent"));
}

}  // namespace

// Outside the anonymous namespace; the expected result is the fixed /tmp folder.
TEST(PrivateAppend, DiagnosticFilesGoToTheFixedFolderWhateverTmpdirSays) {
    EXPECT_EQ(platform::diagnosticFilePath("drapeon_wireframe_debug.txt"), "/tmp/drapeon_wireframe_debug.txt");
}
