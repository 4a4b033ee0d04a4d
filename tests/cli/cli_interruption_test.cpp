// Renders that stop part-way, through the built tool: interrupted by SIGINT or SIGTERM, or failing
// on a full disk or a read-only folder. Complete frames stay, no temporary file is left, one line
// says what happened, and --skip-existing finishes the shot with the same bytes as one whole run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {
namespace fs = std::filesystem;
using clitest::runProgram;
using clitest::runTool;
using clitest::ToolRun;

constexpr int kFrames = 6;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string frameName(const std::string& prefix, int frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%s.%04d.png", prefix.c_str(), frame);
    return name;
}

// The demo shot and one uninterrupted render of it, made once for every test here.
class StoppedRender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<clitest::TempFolder>();
        // Readable by the unprivileged user the read-only test runs as.
        fs::permissions(folder_->path(), fs::perms::owner_all | fs::perms::group_exec |
                                             fs::perms::others_exec | fs::perms::group_read |
                                             fs::perms::others_read);
        setUp_ = runTool(
            {"demo", "--frames", std::to_string(kFrames), "--device", "cpu", "--quiet", (*folder_ / "demo")});
        if (setUp_.exitCode == 0) setUp_ = runTool(command(*folder_ / "ref"));
    }
    static void TearDownTestSuite() { folder_.reset(); }
    void SetUp() override { ASSERT_EQ(setUp_.exitCode, 0) << setUp_.err; }

    // `drapeon render` of the demo plate into FOLDER/u.####.png.
    static std::vector<std::string> command(const std::string& folder) {
        fs::create_directories(folder);
        return {"render",
                (std::string("--scene")),
                (*folder_ / "demo/scene.abc"),
                "--plate",
                (*folder_ / "demo/plate/plate.####.png"),
                "--device",
                "cpu",
                "--quiet",
                "--out",
                folder + "/u.####.png"};
    }
    static std::string scratch(const std::string& name) { return *folder_ / name; }
    static std::string reference(int frame) { return slurp(*folder_ / ("ref/" + frameName("u", frame))); }

    // The frames in a folder, and whether anything else (a hidden temporary file) is there.
    static std::vector<int> framesIn(const std::string& folder, std::vector<std::string>* others = nullptr) {
        std::vector<int> frames;
        for (int f = 1; f <= kFrames; ++f)
            if (fs::exists(folder + "/" + frameName("u", f))) frames.push_back(f);
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (others && !std::regex_match(name, std::regex(R"(u\.\d{4}\.png)"))) others->push_back(name);
        }
        return frames;
    }

    static std::unique_ptr<clitest::TempFolder> folder_;
    static ToolRun setUp_;
};
std::unique_ptr<clitest::TempFolder> StoppedRender::folder_;
ToolRun StoppedRender::setUp_;

// Starts the tool, runs `meanwhile` as soon as its first frame is on disk, and returns how it ended.
ToolRun afterFirstFrame(const std::vector<std::string>& args, const std::string& outFolder,
                        const std::string& name, const std::function<void(pid_t)>& meanwhile) {
    const std::string errPath = outFolder + "/../stderr-" + name;
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* err = std::freopen(errPath.c_str(), "w", stderr);
        if (!err) _exit(127);
        std::vector<std::string> copy = args;
        std::vector<char*> argv = {const_cast<char*>(DRAPEON_CLI_BINARY)};
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(DRAPEON_CLI_BINARY, argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::exists(outFolder + "/" + frameName("u", 1)) && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return {-1, "", "ended before its first frame"};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    meanwhile(pid);
    int status = 0;
    waitpid(pid, &status, 0);
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = slurp(errPath);
    return run;
}

// Starts the tool, sends `signal` as soon as its first frame is on disk, and returns how it ended.
ToolRun interruptAfterFirstFrame(const std::vector<std::string>& args, const std::string& outFolder,
                                 int signal) {
    return afterFirstFrame(args, outFolder, std::to_string(signal), [&](pid_t pid) { kill(pid, signal); });
}

TEST_F(StoppedRender, AnInterruptedShotKeepsItsFramesAndResumesToTheSameBytes) {
    for (int signal : {SIGINT, SIGTERM}) {
        const std::string out = scratch("interrupted-" + std::to_string(signal));
        std::vector<std::string> args = command(out);
        args.insert(args.end(), {"--threads", "2"});
        const ToolRun stopped = interruptAfterFirstFrame(args, out, signal);
        EXPECT_EQ(stopped.exitCode, 128 + signal) << stopped.err;

        std::vector<std::string> others;
        const std::vector<int> kept = framesIn(out, &others);
        EXPECT_TRUE(others.empty()) << others.front();
        ASSERT_LT(kept.size(), static_cast<size_t>(kFrames)) << "the render ended before it was interrupted";
        for (int f : kept) EXPECT_EQ(slurp(out + "/" + frameName("u", f)), reference(f)) << "frame " << f;
        // One line: how many frames, and how to go on. A frame written as the signal came may be
        // on disk but not yet counted.
        const std::vector<std::string> lines = clitest::lines(stopped.err);
        ASSERT_EQ(lines.size(), 1u) << stopped.err;
        std::smatch m;
        ASSERT_TRUE(
            std::regex_match(lines[0], m,
                             std::regex("drapeon render: interrupted: (\\d+) of 6 frames written, each "
                                        "complete; to continue, run the same command with --skip-existing")))
            << lines[0];
        EXPECT_LE(std::stoul(m[1]), kept.size());

        args.push_back("--skip-existing");
        const ToolRun resumed = runTool(args);
        ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_EQ(framesIn(out).size(), static_cast<size_t>(kFrames));
        for (int f = 1; f <= kFrames; ++f) EXPECT_EQ(slurp(out + "/" + frameName("u", f)), reference(f)) << f;
    }
}

// A run that finds every frame written does nothing and says so.
TEST_F(StoppedRender, SkipExistingWithEverythingWrittenRendersNothing) {
    std::vector<std::string> args = command(scratch("ref"));
    args.erase(std::find(args.begin(), args.end(), "--quiet"));
    args.push_back("--skip-existing");
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("nothing to render: all 6 frames already in"), std::string::npos) << run.err;
}

// Frames 1 and 2 are written; then the disk fills, or the folder turns read-only, while frame 3 is
// being written.
TEST_F(StoppedRender, AFullDiskOrAReadOnlyFolderStopsWithOneLineAndKeepsEarlierFrames) {
    struct Case {
        const char* name;
        std::vector<std::string> prefix;  // what runs the tool
        const char* says;
    };
    // 16 KiB a file; the tool itself turns the signal that would kill it into a failed write.
    const std::string limitFileSize = "ulimit -f 16; exec \"$0\" \"$@\"";
    std::vector<Case> cases = {{"full", {"/bin/bash", "-c", limitFileSize}, "File too large"}};
    // Root writes anywhere: run as a user whom the folder's permissions stop, where that user can
    // reach the tool (a build under a private home folder cannot be).
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups"};
    if (geteuid() != 0)
        cases.push_back({"read-only", {}, "Permission denied"});
    else if (runProgram(asNobody.front(),
                        {asNobody[1], asNobody[2], asNobody[3], DRAPEON_CLI_BINARY, "--help"})
                 .exitCode == 0)
        cases.push_back({"read-only", asNobody, "Permission denied"});
    else
        std::printf("read-only folder not tried: user 65534 cannot run %s\n", DRAPEON_CLI_BINARY);
    for (const Case& c : cases) {
        const std::string out = scratch(c.name);
        std::vector<std::string> first = command(out);
        first.insert(first.end(), {"--frames", "1-2"});
        ASSERT_EQ(runTool(first).exitCode, 0);
        const std::string frame1 = slurp(out + "/" + frameName("u", 1));
        if (std::string(c.name) == "read-only")
            fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                     fs::perms::others_exec);

        std::vector<std::string> args = c.prefix;
        args.push_back(DRAPEON_CLI_BINARY);
        const std::vector<std::string> rest = command(out);
        args.insert(args.end(), rest.begin(), rest.end());
        args.insert(args.end(), {"--frames", "1-4", "--skip-existing"});
        const ToolRun run = runProgram(args.front(), std::vector<std::string>(args.begin() + 1, args.end()));
        fs::permissions(out, fs::perms::owner_all);

        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
        const std::vector<std::string> lines = clitest::lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << run.err;
        EXPECT_NE(lines[0].find(frameName("u", 3)), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        std::vector<std::string> others;
        EXPECT_EQ(framesIn(out, &others), (std::vector<int>{1, 2})) << c.name;
        EXPECT_TRUE(others.empty()) << c.name << ": " << others.front();
        EXPECT_EQ(slurp(out + "/" + frameName("u", 1)), frame1) << c.name;
    }
}

// A plate frame cut short, or one that disappears while the shot renders: the frames before it are
// kept, one line names the plate, and once the plate is back --skip-existing completes the shot.
TEST_F(StoppedRender, APlateFrameTruncatedOrVanishingMidSequenceStopsWithOneLineAndKeepsEarlierFrames) {
    struct Case {
        const char* name;
        int badFrame;
    };
    for (const Case c : {Case{"truncated", 3}, Case{"vanished", 4}}) {
        SCOPED_TRACE(c.name);
        const std::string plates = scratch(std::string("plates-") + c.name);
        fs::create_directories(plates);
        for (int f = 1; f <= kFrames; ++f)
            fs::copy_file(*folder_ / ("demo/plate/" + frameName("plate", f)),
                          plates + "/" + frameName("plate", f), fs::copy_options::overwrite_existing);
        const std::string bad = plates + "/" + frameName("plate", c.badFrame);
        const std::string out = scratch(std::string("plate-") + c.name);
        std::vector<std::string> args = command(out);
        *std::find(args.begin(), args.end(), *folder_ / "demo/plate/plate.####.png") =
            plates + "/plate.####.png";
        args.insert(args.end(), {"--threads", "1"});

        ToolRun run;
        if (std::string(c.name) == "truncated") {
            fs::resize_file(bad, fs::file_size(bad) / 2);
            run = runTool(args);
        } else {
            run = afterFirstFrame(args, out, c.name, [&](pid_t) { fs::remove(bad); });
        }
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // The PNG library prints its own complaint to stderr before it hands the error back; the
        // tool's report is one line.
        std::vector<std::string> lines;
        for (const std::string& line : clitest::lines(run.err))
            if (line.rfind("drapeon:", 0) == 0) lines.push_back(line);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(bad), std::string::npos) << lines[0];
        std::vector<std::string> others;
        const std::vector<int> kept = framesIn(out, &others);
        EXPECT_TRUE(others.empty()) << others.front();
        std::vector<int> before;
        for (int f = 1; f < c.badFrame; ++f) before.push_back(f);
        EXPECT_EQ(kept, before);
        for (int f : kept) EXPECT_EQ(slurp(out + "/" + frameName("u", f)), reference(f)) << "frame " << f;

        fs::copy_file(*folder_ / ("demo/plate/" + frameName("plate", c.badFrame)), bad,
                      fs::copy_options::overwrite_existing);
        args.push_back("--skip-existing");
        const ToolRun resumed = runTool(args);
        ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
        for (int f = 1; f <= kFrames; ++f) EXPECT_EQ(slurp(out + "/" + frameName("u", f)), reference(f)) << f;
    }
}

}  // namespace
