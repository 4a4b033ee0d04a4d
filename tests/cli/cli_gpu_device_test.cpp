// `drapeon render --device gpu` on the two shared shots: the GPU draws every frame, says so in the
// run's summary, and scores as the CPU does, with the Vulkan validation layers watching.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "drapeon/image_io/image_compare.h"
#include "drapeon/image_io/image_file.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using clitest::runTool;
using clitest::ToolRun;

const fs::path kShared = DRAPEON_SHARED_DIR;

// Validation layers on for the tool runs (the tool inherits the environment), errors to a file.
class GpuToolRun : public testing::Test {
  protected:
    void SetUp() override {
        const ToolRun devices = runTool({"devices"});
        if (devices.out.find("<- used for GPU renders") == std::string::npos)
            GTEST_SKIP() << "no Vulkan device: " << devices.out << devices.err;
        if (fs::exists("/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json")) {
            std::ofstream(dir / "vk_layer_settings.txt")
                << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                << "khronos_validation.report_flags = error\n"
                << "khronos_validation.log_filename = " << (dir / "validation.log") << "\n";
            setenv("VK_LAYER_SETTINGS_PATH", (dir / "vk_layer_settings.txt").c_str(), 1);
            setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        }
    }
    void TearDown() override {
        unsetenv("VK_INSTANCE_LAYERS");
        unsetenv("VK_LAYER_SETTINGS_PATH");
        std::ifstream log(dir / "validation.log");
        std::stringstream text;
        text << log.rdbuf();
        EXPECT_EQ(text.str(), "") << "validation errors";
    }

    // Renders with the device given and returns the run; its summary must name the device of every frame.
    ToolRun render(std::vector<std::string> args, const std::string& device, int frames) {
        args.insert(args.end(), {"--device", device, "--threads", "2"});
        ToolRun run = runTool(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string summary =
            std::to_string(frames) + (device == "gpu" ? " on the GPU\n" : " on the CPU\n");
        EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
        return run;
    }

    clitest::TempFolder dir;
};

// Scores per frame from the Blender shot's own checker.
std::map<int, double> blenderScores(const std::string& unwrapped) {
    const fs::path shot = kShared / "blender-shot";
    const ToolRun check = clitest::runProgram(
        "/usr/bin/python3", {(shot / "check.py").string(), "--frames", "1-6", "--unwrapped", unwrapped});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    std::printf("%s", check.out.c_str());
    std::map<int, double> scores;
    const std::regex line(R"(frame (\d+): seen texels \d+, PSNR ([0-9.]+) dB)");
    for (const std::string& text : clitest::lines(check.out)) {
        std::smatch m;
        if (std::regex_search(text, m, line)) scores[std::stoi(m[1])] = std::stod(m[2]);
    }
    return scores;
}

TEST_F(GpuToolRun, BlenderShotScoresAsOnTheCpu) {
    const fs::path shot = kShared / "blender-shot";
    if (!fs::exists(shot / "check.py") || !fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no reference shot";
    const std::vector<std::string> args = {
        "render", "--scene", (shot / "scene.abc").string(), "--plate", (shot / "plate.####.png").string(),
        "--fps",  "25"};
    auto withOut = [&](const std::string& out) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--out", dir / out});
        return a;
    };
    render(withOut("gpu.####.png"), "gpu", 6);
    render(withOut("cpu.####.png"), "cpu", 6);
    const std::map<int, double> gpu = blenderScores(dir / "gpu.####.png");
    const std::map<int, double> cpu = blenderScores(dir / "cpu.####.png");
    ASSERT_EQ(gpu.size(), 6u);
    ASSERT_EQ(cpu.size(), 6u);
    for (const auto& [frame, score] : gpu) {
        EXPECT_GT(score, 33.0) << "frame " << frame;
        // The kernels agree with the software renderer on every covered texel within 2/255 but for
        // a few depth ties: the same score to a tenth of a decibel.
        EXPECT_NEAR(score, cpu.at(frame), 0.1) << "frame " << frame;
    }
}

TEST_F(GpuToolRun, PerfAnchorFrameScoresAsOnTheCpu) {
    const fs::path anchor = kShared / "perf-anchor";
    if (!fs::exists(anchor / "unwrap.png")) GTEST_SKIP() << "no perf-anchor workload";
    // The effect's unwrap as drawn: the tool's own "unseen" test would judge this grid as turned
    // away and leave almost nothing to score.
    auto args = [&](const std::string& out) {
        return std::vector<std::string>{"render",
                                        "--scene",
                                        (anchor / "scene.abc").string(),
                                        "--plate",
                                        (anchor / "footage.png").string(),
                                        "--unseen",
                                        "keep",
                                        "--out",
                                        dir / out};
    };
    render(args("gpu.png"), "gpu", 1);
    render(args("cpu.png"), "cpu", 1);
    const hostsim::Image gpu = cli::readImage(dir / "gpu.png", cli::BitDepth::k8);
    const hostsim::Image cpu = cli::readImage(dir / "cpu.png", cli::BitDepth::k8);
    const hostsim::Image reference = cli::readImage((anchor / "unwrap.png").string(), cli::BitDepth::k8);
    // Scored against llvmpipe's unwrap of the same frame, where all three cover the texture.
    const cli::ImageAgreement gpuScore = cli::compareOpaquePixels(gpu, reference);
    const cli::ImageAgreement cpuScore = cli::compareOpaquePixels(cpu, reference);
    std::printf("perf-anchor unwrap against llvmpipe: GPU %.2f dB, CPU %.2f dB over %lld / %lld pixels\n",
                gpuScore.psnr, cpuScore.psnr, gpuScore.pixels, cpuScore.pixels);
    EXPECT_GT(gpuScore.pixels, 1000000);
    EXPECT_NEAR(static_cast<double>(gpuScore.pixels), static_cast<double>(cpuScore.pixels), 200.0);
    EXPECT_GT(gpuScore.psnr, 30.0);
    EXPECT_NEAR(gpuScore.psnr, cpuScore.psnr, 0.1);
}

}  // namespace
