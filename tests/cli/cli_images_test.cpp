// Image files to and from the host's pixel layout, and all-or-nothing output files.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "drapeon/cli_error.h"
#include "drapeon/image_io/atomic_file.h"
#include "drapeon/image_io/image_limits.h"
#include "drapeon/image_io/image_file.h"
#include "support/temp_folder.h"

namespace cli {
namespace {

// A picture with every channel different, partly transparent, exactly representable at 8 bits.
hostsim::Image testPicture(BitDepth depth) {
    hostsim::Image image = newImage(5, 3, depth);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y,
                           {(50.0f + 40 * y) / 255.0f, (10.0f * x) / 255.0f, (255.0f - 20 * x) / 255.0f,
                            0.5f + 0.5f / 255.0f});
    }
    return image;
}

TEST(ToolImage, ChannelsUseTheHostRanges) {
    hostsim::Image deep = newImage(1, 1, BitDepth::k16);
    deep.setPixel(0, 0, {1.0f, 0.5f, 2.0f, -1.0f});
    const auto* p = static_cast<const PF_Pixel16*>(deep.world().data);
    EXPECT_EQ(p->alpha, 32768);
    EXPECT_EQ(p->red, 16384);
    EXPECT_EQ(p->green, 32768);  // clamped
    EXPECT_EQ(p->blue, 0);
    const PF_EffectWorld deepWorld = deep.world();
    EXPECT_TRUE(PF_WORLD_IS_DEEP(&deepWorld));

    hostsim::Image eight = newImage(2, 1, BitDepth::k8);
    eight.setPixel(1, 0, {0.2f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f});
    const PF_EffectWorld w = eight.world();
    EXPECT_EQ(w.rowbytes, 8);
    const auto* q = static_cast<const PF_Pixel*>(w.data) + 1;
    EXPECT_EQ(q->alpha, 51);
    EXPECT_EQ(q->red, 0);  // NaN
    EXPECT_EQ(q->green, 255);
    EXPECT_THROW(newImage(0, 5, BitDepth::k8), CliError);
    EXPECT_THROW(newImage(kMaxImageSide, kMaxImageSide, BitDepth::k8), CliError);
}

TEST(ToolImage, ConvertsBetweenDepths) {
    const hostsim::Image eight = testPicture(BitDepth::k8);
    for (BitDepth d : {BitDepth::k16, BitDepth::k32}) {
        const hostsim::Image back = hostsim::resampled(hostsim::resampled(eight, 5, 3, static_cast<int>(d)), 5, 3, 8);
        EXPECT_EQ(std::vector<uint8_t>(back.data(), back.data() + 60),
                  std::vector<uint8_t>(eight.data(), eight.data() + 60));
    }
}

// Each format keeps the values exactly at its depth, straight alpha untouched, with or without a
// colour space in its metadata (an sRGB TIFF carries an Exif block, written after the image).
TEST(ImageFile, RoundTripsEveryDepth) {
    clitest::TempFolder dir;
    struct Case {
        const char* name;
        BitDepth depth;
        const char* colourSpace;
    } cases[] = {{"a.png", BitDepth::k8, ""},
                 {"a16.png", BitDepth::k16, ""},
                 {"a.tif", BitDepth::k8, ""},
                 {"a16.tif", BitDepth::k16, ""},
                 {"srgb.tif", BitDepth::k8, "sRGB"},
                 {"srgb16.tif", BitDepth::k16, "sRGB"},
                 {"srgb.png", BitDepth::k8, "sRGB"},
                 {"a.exr", BitDepth::k32, ""},
                 {"linear.exr", BitDepth::k32, "linear"}};
    for (const Case& c : cases) {
        const hostsim::Image original = testPicture(c.depth);
        writeImage(dir / c.name, original, c.colourSpace);
        EXPECT_EQ(probeImage(dir / c.name).depth, c.depth) << c.name;
        const hostsim::Image back = readImage(dir / c.name);
        ASSERT_EQ(back.depth(), static_cast<int>(c.depth)) << c.name;
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const hostsim::Color a = original.pixel(x, y), b = back.pixel(x, y);
                const float tol = c.depth == BitDepth::k16 ? 1.0f / 32768 : 1e-6f;
                EXPECT_NEAR(a.alpha, b.alpha, tol) << c.name;
                EXPECT_NEAR(a.red, b.red, tol) << c.name;
                EXPECT_NEAR(a.green, b.green, tol) << c.name;
                EXPECT_NEAR(a.blue, b.blue, tol) << c.name;
            }
        }
    }
    // Float into PNG keeps 16 bits rather than falling to 8.
    writeImage(dir / "float.png", testPicture(BitDepth::k32));
    EXPECT_EQ(probeImage(dir / "float.png").depth, BitDepth::k16);
    // Read at another depth on request: 8-bit code 255 is the 16-bit host's 32768.
    hostsim::Image deep = readImage(dir / "a.png", BitDepth::k16);
    EXPECT_EQ(static_cast<const PF_Pixel16*>(deep.world().data)->green, 32768);
}

TEST(ImageFile, GreyIsRgbAndMissingAlphaIsOpaque) {
    clitest::TempFolder dir;
    auto out = OIIO::ImageOutput::create(dir / "g.png");
    OIIO::ImageSpec spec(2, 1, 1, OIIO::TypeDesc::UINT8);
    const uint8_t grey[2] = {0, 200};
    ASSERT_TRUE(out->open(dir / "g.png", spec));
    ASSERT_TRUE(out->write_image(OIIO::TypeDesc::UINT8, grey));
    out->close();
    hostsim::Image g = readImage(dir / "g.png");
    const auto* p = static_cast<const PF_Pixel*>(g.world().data);
    EXPECT_EQ(p[1].alpha, 255);
    EXPECT_EQ(p[1].red, 200);
    EXPECT_EQ(p[1].green, 200);
    EXPECT_EQ(p[1].blue, 200);
}

// An EXR whose data window is a part of its display window: the image has the display size, the
// data at its place, transparent black around it. Scanline and tiled files alike (tiles smaller and
// larger than the data, and more rows than the reader takes at once).
TEST(ImageFile, PlacesTheDataWindowInTheDisplayWindow) {
    struct Case {
        int tileWidth, tileHeight, height;
    };
    for (const Case c : {Case{0, 0, 1}, Case{1, 1, 1}, Case{16, 16, 1}, Case{2, 16, 150}, Case{0, 0, 150}}) {
        SCOPED_TRACE(::testing::Message() << "tiles " << c.tileWidth << " x " << c.tileHeight << ", "
                                          << c.height << " rows");
        clitest::TempFolder dir;
        auto out = OIIO::ImageOutput::create(dir / "w.exr");
        OIIO::ImageSpec spec(2, c.height, 4, OIIO::TypeDesc::FLOAT);
        spec.x = 2;
        spec.y = 1;
        spec.full_x = 0;
        spec.full_y = 0;
        spec.full_width = 5;
        spec.full_height = c.height + 2;
        spec.alpha_channel = 3;
        spec.tile_width = c.tileWidth;
        spec.tile_height = c.tileHeight;
        std::vector<float> data(static_cast<size_t>(2 * c.height * 4));
        for (int y = 0; y < c.height; ++y) {
            const float row[8] = {0.25f, 0.5f, 0.75f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f + y / 1024.0f};
            std::copy(row, row + 8, data.begin() + y * 8);
        }
        ASSERT_TRUE(out->open(dir / "w.exr", spec));
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, data.data()));
        out->close();
        const hostsim::Image image = readImage(dir / "w.exr");
        ASSERT_EQ(image.width(), 5);
        ASSERT_EQ(image.height(), c.height + 2);
        EXPECT_FLOAT_EQ(image.pixel(3, 1).blue, 0.3f / 0.4f);  // EXR colour is premultiplied; ours straight
        EXPECT_EQ(image.pixel(3, 1).alpha, 0.4f);
        EXPECT_EQ(image.pixel(3, c.height).alpha, 0.4f + (c.height - 1) / 1024.0f);
        EXPECT_EQ(image.pixel(2, 1).red, 0.25f);
        EXPECT_EQ(image.pixel(2, c.height).red, 0.25f);
        EXPECT_EQ(image.pixel(1, 1).alpha, 0.0f);
        EXPECT_EQ(image.pixel(2, 0).alpha, 0.0f);
        EXPECT_EQ(image.pixel(2, c.height + 1).alpha, 0.0f);
    }
}

TEST(ImageFile, BadFilesGiveOneClearError) {
    clitest::TempFolder dir;
    std::ofstream(dir / "junk.png") << "this is not a png";
    std::ofstream(dir / "empty.exr");
    for (const std::string& path : {dir / "missing.png", dir / "junk.png", dir / "empty.exr"}) {
        try {
            readImage(path);
            ADD_FAILURE() << path;
        } catch (const CliError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(writeImage(dir / "x.unknownformat", testPicture(BitDepth::k8)), CliError);
}

TEST(ImageFile, RefusesHugeDeclaredSizes) {
    clitest::TempFolder dir;
    // A header that claims 60000 x 60000 pixels: refused before anything is allocated.
    auto out = OIIO::ImageOutput::create(dir / "big.exr");
    OIIO::ImageSpec spec(60000, 60000, 1, OIIO::TypeDesc::HALF);
    spec.tile_width = spec.tile_height = 64;
    ASSERT_TRUE(out->open(dir / "big.exr", spec));
    out->close();
    EXPECT_THROW(readImage(dir / "big.exr"), CliError);
}

TEST(AtomicFile, AppearsOnlyWhenComplete) {
    clitest::TempFolder dir;
    const std::string target = dir / "out.0001.png";
    {
        AtomicFile file(target, false);
        writeImage(file.tempPath(), testPicture(BitDepth::k8));
        EXPECT_FALSE(std::filesystem::exists(target));
        // Hidden, in the same folder, same extension.
        EXPECT_EQ(std::filesystem::path(file.tempPath()).parent_path(), dir.path());
        EXPECT_EQ(std::filesystem::path(file.tempPath()).extension(), ".png");
        file.commit();
    }
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.0001.png"});

    {  // abandoned (an error on the way): nothing is left behind
        AtomicFile file(dir / "out.0002.png", false);
        std::ofstream(file.tempPath()) << "half";
    }
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.0001.png"});

    {  // never replaces without permission, and leaves the old file alone
        AtomicFile file(target, false);
        std::ofstream(file.tempPath()) << "new";
        EXPECT_THROW(file.commit(), CliError);
    }
    EXPECT_EQ(probeImage(target).width, 5);
    {
        AtomicFile file(target, true);
        std::ofstream(file.tempPath()) << "new";
        file.commit();
    }
    EXPECT_EQ(std::filesystem::file_size(target), 3u);
    EXPECT_THROW(AtomicFile(dir / "no-such-folder/x.png", false), CliError);
}

}  // namespace
}  // namespace cli
