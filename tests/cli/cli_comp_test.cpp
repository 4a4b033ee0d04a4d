// `drapeon render --comp shot.json`: a card described as a composition renders end to end, and each
// mistake in the file is one line naming the file and the key.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "drapeon/image_io/image_limits.h"
#include "drapeon/image_io/image_file.h"
#include "support/image_difference.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using clitest::runTool;
using testing_support::meanDifference;

// A 64 × 36, 48-frame composition at 24 fps. The camera moves from x 20 at key 0 to x 44 at key 47
// while aimed at the frame centre. Screen is the source solid, parented to Rig and offset from it.
// The error cases edit this text by exact substring, so changing a spelling here can break them.
constexpr const char* kShot = R"({
  "width": 64, "height": 36, "fps": 24, "duration": 48,
  "source": "Screen",
  "layers": [
    {"name": "Camera", "type": "camera", "zoom": 80,
     "position": {"keys": [[0, [20, 18, -90]], [47, [44, 18, -90]]]}, "pointOfInterest": [32, 18, 0]},
    {"name": "Rig", "type": "solid", "width": 10, "height": 10, "position": [32, 18, 0], "yRotation": 10},
    {"name": "Screen", "type": "solid", "width": 40, "height": 24, "parent": "Rig", "position": [5, 5, 0]}
  ]
})";

// Each test gets a fresh folder holding two identical plate frames and an unedited shot.json.
class ToolComp : public ::testing::Test {
  protected:
    void SetUp() override {
        // The plate is 64 × 36, matching the composition; the size-mismatch case relies on that.
        hostsim::Image plate = cli::newImage(64, 36, cli::BitDepth::k8);
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* p = plate.data() + static_cast<size_t>(y) * plate.rowBytes() + static_cast<size_t>(x) * 4;
                p[0] = 255;
                // The gradients stay in byte range: x × 4 peaks at 252 and y × 7 at 245.
                p[1] = static_cast<uint8_t>(x * 4);
                p[2] = static_cast<uint8_t>(y * 7);
                p[3] = 90;
            }
        // Frames 1 and 2 give plate.####.png a two-frame sequence.
        for (const char* name : {"plate.0001.png", "plate.0002.png"}) cli::writeImage(dir / name, plate);
        write("shot.json", kShot);
    }
    // The temporary stream is flushed and closed before the statement ends, so the tool sees the
    // whole file.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // Only the first occurrence is replaced. The text must contain `from`: if it does not, find
    // returns npos and std::string::replace throws out_of_range.
    std::string replaced(const std::string& from, const std::string& to) {
        std::string text = kShot;
        text.replace(text.find(from), from.size(), to);
        return text;
    }
    clitest::TempFolder dir;
};

// Unwrap, rewrap and wireframe, each at 8, 16 and 32 bits: every one renders, is written at its
// depth, draws what it should, and the deeper pictures are the 8-bit one with finer steps.
TEST_F(ToolComp, UnwrapRewrapAndWireframeAtEveryDepth) {
    const std::string comp = dir / "shot.json", plate = dir / "plate.####.png";
    const hostsim::Image plateImage = cli::readImage(dir / "plate.0001.png");
    struct Look {
        std::string name;
        std::vector<std::string> options;
    };
    std::map<std::string, hostsim::Image> eightBit;
    // 32-bit renders go to EXR because the outputs are written as PNG otherwise.
    for (const int depth : {8, 16, 32}) {
        const std::string d = std::to_string(depth), extension = depth == 32 ? ".exr" : ".png";
        // Rewrap reads the unwrap rendered just before it at the same depth, so unwrap must stay
        // first in the looks list.
        const std::string unwrapFrame = dir / ("unwrap" + d + ".0001" + extension);
        for (const Look& look : {Look{"unwrap", {}}, Look{"rewrap", {"--mode", "rewrap", "--rewrap-source", unwrapFrame}},
                                 Look{"wireframe", {"--style", "wireframe"}}}) {
            std::vector<std::string> args = {"render", "--comp", comp, "--plate", plate, "--out",
                                             dir / (look.name + d + ".####" + extension), "--bit-depth", d, "--quiet"};
            args.insert(args.end(), look.options.begin(), look.options.end());
            const clitest::ToolRun run = runTool(args);
            ASSERT_EQ(run.exitCode, 0) << look.name << " " << d << ": " << run.err;
            const hostsim::Image picture = cli::readImage(dir / (look.name + d + ".0002" + extension));
            EXPECT_EQ(picture.depth(), depth) << look.name;
            int opaque = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) opaque += picture.pixel(x, y).alpha > 0.3f;
            if (look.name == "unwrap") {
                // Half the frame is 1152 of 2304 pixels; a quarter is 576.
                EXPECT_GT(opaque, 64 * 36 / 2) << d;  // the camera sees most of the card
            } else if (look.name == "rewrap") {
                EXPECT_GT(opaque, 64 * 36 / 4) << d;  // the card covers a good part of the frame
            } else {
                EXPECT_GT(meanDifference(picture, plateImage), 0.01) << d;  // lines over the plate
            }
            // Depth 8 comes first in the loop, so eightBit is filled before the 16- and 32-bit
            // pictures are compared with it. The allowed mean difference is two 8-bit steps.
            if (depth == 8)
                eightBit[look.name] = picture;
            else
                EXPECT_LT(meanDifference(picture, eightBit[look.name]), 2.0 / 255) << look.name << " " << d;
        }
    }
}

// Each case rewrites shot.json and must fail with exactly one stderr line containing the message.
TEST_F(ToolComp, EachMistakeIsOneLineNamingTheFileAndTheKey) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {replaced("\"zoom\": 80", "\"zom\": 80"), "shot.json: layers[0].zom: unknown key"},
        {replaced("\"width\": 40", "\"width\": \"40\""), "shot.json: layers[2].width: expected a whole number"},
        {replaced("\"source\": \"Screen\",", ""), "shot.json: source: missing"},
        {replaced("\"source\": \"Screen\"", "\"source\": \"Camera\""), "shot.json: source: \"Camera\" is a camera, not a solid"},
        {replaced("\"parent\": \"Rig\"", "\"parent\": \"Rigg\""), "shot.json: layers[2].parent: no layer is named \"Rigg\""},
        {replaced("[[0, [20, 18, -90]], [47", "[[50, [20, 18, -90]], [47"),
         "shot.json: layers[0].position.keys[1]: frames must increase from key to key"},
        {replaced("\"fps\": 24", "\"fps\": -1"), "shot.json: fps: expected a number from 0.001 to 1000"},
        {"{\"width\": 64,", "shot.json: not valid JSON"},
        {replaced("\"width\": 64", "\"width\": 32"), "shot.json: the composition is 32 x 36 but the plate is 64 x 36"},
    };
    for (const Case& c : cases) {
        write("shot.json", c.text);
        const clitest::ToolRun run =
            runTool({"render", "--comp", dir / "shot.json", "--plate", dir / "plate.####.png", "--out", dir / "o.####.png"});
        EXPECT_NE(run.exitCode, 0) << c.message;
        EXPECT_EQ(clitest::lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Giving both scene sources must be refused with exit code 2, before s.abc, which is never
    // created, would matter.
    const clitest::ToolRun both = runTool({"render", "--comp", dir / "shot.json", "--scene", dir / "s.abc", "--plate",
                                           dir / "plate.####.png", "--out", dir / "o.####.png"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("give --scene or --comp, not both"), std::string::npos) << both.err;
}

}  // namespace
