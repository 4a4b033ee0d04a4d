// Damaged archives: every truncation and many corruptions of valid files end in a clean abc::Error
// or a partial read, never a crash (run under ASan and UBSan to see out-of-bounds reads).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "abc/archive_writer.h"
#include "support/abc_walk.h"

namespace {

std::vector<uint8_t> smallArchive() {
    abc::ArchiveSpec spec;
    uint32_t ts = spec.addUniformTimeSampling(0.5, 0.0);
    abc::ObjectSpec xf = abc::ObjectSpec::xform("xf");
    xf.timeSampling = ts;
    xf.xformSamples = {{{abc::translateOp(0, 0, 0), abc::rotateOp(0, 1, 0, 10)}},
                       {{abc::translateOp(0, 1, 0), abc::rotateOp(0, 1, 0, 20)}}};
    abc::ObjectSpec mesh = abc::ObjectSpec::polyMesh("mesh");
    mesh.timeSampling = ts;
    mesh.meshSamples = {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {3}},
                        {{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {0, 1, 2}, {3}}};
    mesh.uvs = abc::UvSpec{abc::GeometryScope::FaceVarying, {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}};
    mesh.normals = abc::NormalSpec{abc::GeometryScope::Vertex, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {}};
    xf.children.push_back(mesh);
    abc::ObjectSpec cam = abc::ObjectSpec::camera("cam");
    cam.cameraSamples = {abc::CameraSample{}};
    cam.cameraSamples[0].filmBackOps = {{abc::FilmBackOp::Type::Scale, "", {1, 1}}};
    xf.children.push_back(cam);
    spec.objects.push_back(xf);
    return abc::writeArchiveBytes(spec);
}

TEST(AbcRobustness, TheIntactFileReadsCompletely) {
    std::vector<uint8_t> bytes = smallArchive();
    drapeon::test::WalkCounts c = drapeon::test::walkArchiveBytes(bytes.data(), bytes.size());
    EXPECT_EQ(c.errors, 0u);
    EXPECT_EQ(c.objects, 4u);
    EXPECT_EQ(c.schemasRead, 3u);
}

TEST(AbcRobustness, EveryTruncationFailsCleanly) {
    std::vector<uint8_t> bytes = smallArchive();
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so reading past it is caught by the sanitizers.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + n);
        drapeon::test::walkArchiveBytes(cut.data(), cut.size());
    }
}

TEST(AbcRobustness, CorruptedBytesFailCleanly) {
    std::vector<uint8_t> bytes = smallArchive();
    std::mt19937 rng(1234);
    const uint8_t interesting[] = {0x00, 0x01, 0x7f, 0x80, 0xff};
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bad = bytes;
        int flips = 1 + round % 4;
        for (int f = 0; f < flips; ++f) {
            size_t at = 16 + rng() % (bad.size() - 16);
            bad[at] = round % 2 ? interesting[rng() % 5] : static_cast<uint8_t>(rng());
        }
        drapeon::test::walkArchiveBytes(bad.data(), bad.size());
    }
}

// A group that lists itself as its own child would make a naive walk endless.
TEST(AbcRobustness, LoopingObjectTreesAreRefused) {
    abc::ArchiveSpec spec;
    spec.objects.push_back(abc::ObjectSpec::plain("a"));
    std::vector<uint8_t> bytes = abc::writeArchiveBytes(spec);
    uint64_t root, top;
    std::memcpy(&root, bytes.data() + 8, 8);
    std::memcpy(&top, bytes.data() + root + 8 + 2 * 8, 8);  // root child 2: the top object's group
    std::memcpy(bytes.data() + top + 8 + 8, &top, 8);  // top child 1, object "a", now points back at the top
    abc::Archive archive = abc::Archive::openBytes(bytes.data(), bytes.size());
    EXPECT_THROW(archive.top().child(0), abc::Error);
    drapeon::test::walkArchiveBytes(bytes.data(), bytes.size());
}

TEST(AbcRobustness, NonArchivesAreErrors) {
    const std::string text = "plain text, not an archive";
    EXPECT_THROW(abc::Archive::openBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                 abc::Error);
    auto path = std::filesystem::temp_directory_path() / "drapeon_not_an_archive.abc";
    std::ofstream(path) << text;
    EXPECT_THROW(abc::Archive::open(path.string()), abc::Error);
    std::filesystem::remove(path);
    EXPECT_THROW(abc::Archive::open("/nonexistent/file.abc"), abc::Error);
    EXPECT_THROW(abc::Archive::open(std::filesystem::temp_directory_path().string()), abc::Error);
}

// Whatever stops an archive from opening, the error names the file once, and its reason alone
// does not, so a caller can put the file in its own words.
TEST(AbcRobustness, OpeningErrorsNameTheFileOnce) {
    const auto folder = std::filesystem::temp_directory_path() / "drapeon_open_errors";
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> archive = smallArchive();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;  // empty: nothing is written (a missing file)
    } cases[] = {
        {"missing.abc", {}},
        {"text.abc", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'}},
        {"cut.abc", std::vector<uint8_t>(archive.begin(), archive.begin() + 40)},  // header only
    };
    for (const auto& c : cases) {
        const std::string path = (folder / c.name).string();
        if (!c.bytes.empty())
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        try {
            abc::Archive::open(path);
            ADD_FAILURE() << c.name << " opened";
        } catch (const abc::Error& e) {
            const std::string what = e.what();
            EXPECT_EQ(e.file(), path) << c.name;
            EXPECT_EQ(what, path + ": " + e.reason()) << c.name;
            EXPECT_EQ(e.reason().find(c.name), std::string::npos) << c.name << ": " << what;
            EXPECT_FALSE(e.reason().empty()) << c.name;
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
