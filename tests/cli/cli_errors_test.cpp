// The tool run as a user runs it: help texts, and one clear line for each kind of bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "abc/archive_writer.h"
#include "drapeon/demo/demo_scene.h"
#include "drapeon/image_io/image_limits.h"
#include "drapeon/image_io/image_file.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using clitest::runTool;

// Each command's --help exits 0 and prints its usage and an example on stdout. No arguments, or
// help for an unknown command, exits 2. "help render" must print exactly what "render --help"
// prints.
TEST(ToolHelp, EveryCommandExplainsItselfWithAnExample) {
    for (const char* command : {"render", "info", "demo", "farm"}) {
        const clitest::ToolRun run = runTool({command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_NE(run.out.find("Usage: drapeon " + std::string(command)), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Example"), std::string::npos) << run.out;
    }
    EXPECT_EQ(runTool({"--help"}).exitCode, 0);
    EXPECT_EQ(runTool({}).exitCode, 2);

    const clitest::ToolRun help = runTool({"help", "render"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, runTool({"render", "--help"}).out);
    const clitest::ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version line is three dot-separated numbers followed by a newline.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("drapeon [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    EXPECT_EQ(runTool({"help", "frobnicate"}).exitCode, 2);
}

// Only the size of these plates matters to the tests.
void writePlate(const std::string& path, int width, int height) {
    hostsim::Image image = cli::newImage(width, height, cli::BitDepth::k8);
    cli::writeImage(path, image);
}

class ToolErrors : public ::testing::Test {
  protected:
    // The inputs are built so that each case below hits one fault. The demo scene has three
    // frames. Dropping the first object leaves only the camera, and dropping the last leaves only
    // the mesh. The plates have frames 1, 2 and 4, leaving a gap at 3. The odd sequence mixes 64 ×
    // 36 with 32 × 18, and out already holds frame 1 of taken.
    void SetUp() override {
        cli::DemoShotSize size;
        size.frames = 3;
        abc::writeArchive(dir / "scene.abc", cli::makeDemoScene(size));
        abc::ArchiveSpec cameraOnly = cli::makeDemoScene(size);
        cameraOnly.objects.erase(cameraOnly.objects.begin());
        abc::writeArchive(dir / "camera_only.abc", cameraOnly);
        abc::ArchiveSpec meshOnly = cli::makeDemoScene(size);
        meshOnly.objects.pop_back();
        abc::writeArchive(dir / "mesh_only.abc", meshOnly);
        std::ofstream(dir / "junk.abc") << "not an archive at all";
        std::filesystem::copy_file(dir / "scene.abc", dir / "scene.alembic");
        for (const char* name : {"plate.0001.png", "plate.0002.png", "plate.0004.png", "odd.0001.png"})
            writePlate(dir / name, 64, 36);
        writePlate(dir / "odd.0002.png", 32, 18);
        std::ofstream(dir / "broken.0001.png") << "not a png";
        std::filesystem::create_directory(dir / "out");
        writePlate(dir / "out/taken.0001.png", 64, 36);
    }
    clitest::TempFolder dir;
};

TEST_F(ToolErrors, EachProblemGetsOneLineNamingIt) {
    const std::string scene = dir / "scene.abc", plate = dir / "plate.####.png", out = dir / "out/o.####.png";
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {{"render", "--scene", dir / "missing.abc", "--plate", plate, "--out", out},
         "missing.abc does not exist"},
        {{"render", "--scene", dir / "junk.abc", "--plate", plate, "--out", out},
         "junk.abc: not an Alembic archive"},
        {{"render", "--scene", dir / "camera_only.abc", "--plate", plate, "--out", out},
         "has no polygon mesh (it has 0 polygon meshes, 1 camera"},
        {{"render", "--scene", dir / "mesh_only.abc", "--plate", plate, "--out", out},
         "has no camera (it has 1 polygon mesh, 0 cameras"},
        {{"render", "--scene", dir / "scene.alembic", "--plate", plate, "--out", out}, "must be named *.abc"},
        {{"render", "--scene", scene, "--plate", plate, "--out", out}, "is missing frame 3 "},
        {{"render", "--scene", scene, "--plate", plate, "--frames", "1-4", "--out", out},
         "is missing frame 3 "},
        {{"render", "--scene", scene, "--plate", dir / "odd.####.png", "--out", out},
         "plate frames differ in size"},
        {{"render", "--scene", scene, "--plate", dir / "broken.####.png", "--out", out},
         "cannot read image " + dir / "broken.0001.png"},
        {{"render", "--scene", scene, "--plate", dir / "none.####.png", "--out", out},
         "no plate frames found"},
        {{"render", "--scene", scene, "--plate", plate, "--frames", "1-2", "--out",
          dir / "out/taken.####.png"},
         "already has frame 1"},
        {{"render", "--scene", scene, "--plate", plate, "--frames", "1-2", "--out", out, "--geometry",
          "/nope"},
         "has no mesh \"/nope\" (its meshes: 1 /sheet/sheetShape)"},
        {{"render", "--scene", scene, "--plate", plate, "--frames", "1-2", "--out", out, "--fps", "-1"},
         "--fps"},
        {{"render", "--scene", scene, "--plate", plate, "--frames", "1-2", "--out", out, "--geometry-index",
          "3"},
         "--geometry-index 3: scene " + scene + " has 1 mesh (0 = all combined, 1 /sheet/sheetShape)"},
        {{"render", "--scene", scene, "--plate", plate, "--frames", "1-2", "--out",
          dir / "out/new/o.####.txt"},
         "no image format is known"},
        {{"render", "--scene", scene, "--plate", plate, "--frames", "2-1", "--out", out}, "runs backwards"},
        {{"render", "--scene", scene, "--plate", plate, "--out", out, "--mode", "rewrap"}, "--rewrap-source"},
        {{"render", "--plate", plate, "--out", out}, "--scene is required"},
        {{"render", "--scene", scene, "--plate", plate, "--out", out, "--bogus"}, "unknown option --bogus"},
        {{"info"}, "give one .abc file"},
        {{"demo", dir / "a", dir / "b"}, "give at most one folder"},
        {{"info", dir / "junk.abc"}, "cannot read scene"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
    };
    // Every bad run must exit non-zero and print exactly one stderr line. That line starts with a
    // single "drapeon: " prefix that is not doubled and names the problem.
    for (const Case& c : cases) {
        const clitest::ToolRun run = runTool(c.args);
        EXPECT_NE(run.exitCode, 0) << c.mentions;
        const auto errLines = clitest::lines(run.err);
        ASSERT_EQ(errLines.size(), 1u) << c.mentions << "\n" << run.err;
        EXPECT_EQ(errLines[0].rfind("drapeon: ", 0), 0u) << errLines[0];
        EXPECT_EQ(errLines[0].find("drapeon: drapeon"), std::string::npos) << errLines[0];
        EXPECT_NE(errLines[0].find(c.mentions), std::string::npos) << errLines[0];
    }
    // Nothing was written by any of them: the output folder holds only what was there.
    size_t files = 0;
    // Directories count as entries, so a created out/new folder from the .txt case would also
    // break this count of the single taken.0001.png.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "out")) ++files;
    EXPECT_EQ(files, 1u);
}

// The text listing gives the mesh index, path and counts, the camera and the writer. Three samples
// 1/24 s apart end at 2/24 ≈ 0.08333 s.
TEST_F(ToolErrors, InfoListsWhatTheEffectSees) {
    const clitest::ToolRun text = runTool({"info", dir / "scene.abc"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("1  /sheet/sheetShape  1372 vertices, 1296 faces"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("/camera/cameraShape"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("written by: Drapeon demo"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("time range: 0 s to 0.08333333333 s"), std::string::npos) << text.out;

    // The JSON for the camera-only archive has an empty mesh list and describes the camera with
    // its three samples and focal length.
    const clitest::ToolRun json = runTool({"info", "--json", dir / "camera_only.abc"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"meshes\": []"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"path\": \"/camera/cameraShape\", \"samples\": 3, \"focal_length_mm\": 35,"),
              std::string::npos)
        << json.out;
}

}  // namespace
