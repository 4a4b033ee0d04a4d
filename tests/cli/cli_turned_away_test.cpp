// A scene whose faces wind the other way round from Alembic's rule shows the camera only back
// faces: the default unwrap then clears nearly everything, and the tool says so once, before the
// frames render, pointing at --unseen keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "abc/archive_writer.h"
#include "drapeon/demo/demo_scene.h"
#include "drapeon/image_io/image_file.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

using clitest::runTool;

// Every face of every mesh below `object` with its corners (and their UVs) in the opposite order.
void reverseFaces(abc::ObjectSpec& object) {
    for (abc::MeshSampleSpec& sample : object.meshSamples) {
        size_t offset = 0;
        for (const int32_t count : sample.faceCounts) {
            const auto first = static_cast<std::ptrdiff_t>(offset);
            std::reverse(sample.faceIndices.begin() + first, sample.faceIndices.begin() + first + count);
            if (object.uvs && object.uvs->scope == abc::GeometryScope::FaceVarying)
                std::reverse(object.uvs->indices.begin() + first,
                             object.uvs->indices.begin() + first + count);
            offset += static_cast<size_t>(count);
        }
    }
    for (abc::ObjectSpec& child : object.children) reverseFaces(child);
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TurnedAwayMesh, TheToolWarnsOnceWhenTheCameraSeesMostlyBackFaces) {
    clitest::TempFolder dir;
    cli::DemoShotSize size;
    size.width = 96;
    size.height = 54;
    size.frames = 3;
    abc::ArchiveSpec front = cli::makeDemoScene(size);
    abc::writeArchive(dir / "front.abc", front);
    abc::ArchiveSpec back = front;
    for (abc::ObjectSpec& object : back.objects) reverseFaces(object);
    abc::writeArchive(dir / "back.abc", back);
    for (const char* name : {"plate.0001.png", "plate.0002.png", "plate.0003.png"}) {
        hostsim::Image plate = cli::newImage(size.width, size.height, cli::BitDepth::k8);
        plate.fill({1, 0.5f, 0.5f, 0.5f});
        cli::writeImage(dir / name, plate);
    }

    struct Case {
        const char* scene;
        std::vector<std::string> extra;
        size_t warnings;
        const char* out = "u.####.png";
    };
    const Case cases[] = {
        {"front.abc", {}, 0},
        {"back.abc", {}, 1},  // three frames, one warning
        {"back.abc", {"--unseen", "keep"}, 0},
        {"back.abc", {"--mode", "stmap"}, 0, "st.####.exr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.extra.empty() ? "" : " " + c.extra[0] + " " + c.extra[1]));
        std::vector<std::string> args = {
            "render",   "--scene", dir / c.scene, "--plate", dir / "plate.####.png",
            "--device", "cpu",     "--overwrite", "--out",   dir / c.out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const clitest::ToolRun run = runTool(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(count(run.err, "faces away from it"), c.warnings) << run.err;
        if (c.warnings > 0) {
            EXPECT_NE(run.err.find("warning: in plate frame 1, 100% of the surface"), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("--unseen keep"), std::string::npos) << run.err;
            // Said before the frames render, with the other notes.
            EXPECT_LT(run.err.find("faces away"), run.err.find("1/3 frames")) << run.err;
        }
    }
    // What the warning is about: the back faces' unwrap is cleared, the front faces' is not.
    const auto alphaSum = [&](const std::string& scene) {
        const clitest::ToolRun run =
            runTool({"render", "--scene", dir / scene, "--plate", dir / "plate.0002.png", "--device", "cpu",
                     "--overwrite", "--quiet", "--out", dir / "one.png"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const hostsim::Image image = cli::readImage(dir / "one.png");
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) sum += image.pixel(x, y).alpha;
        return sum / (image.width() * image.height());
    };
    EXPECT_GT(alphaSum("front.abc"), 0.3);
    EXPECT_EQ(alphaSum("back.abc"), 0.0);
}

}  // namespace
