// EXR files hold premultiplied colour and say their colour space; conversions go through OpenColorIO.
#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cmath>

#include "drapeon/image_io/colour_conversion.h"
#include "drapeon/image_io/image_file.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace {

// Each picture is written as EXR and as PNG, then read twice: raw through OpenImageIO to see what
// the file stores and which colour space it names, and through cli::readImage to see what the tool
// gets back. The initialiser order is alpha first: pixel 0 has alpha 0.5 and red 0.8, as the
// read-back checks show.
TEST(ColourConventions, ExrIsWrittenPremultipliedAndReadBackStraight) {
    clitest::TempFolder dir;
    hostsim::Image image(2, 1, 32);
    image.setPixel(0, 0, {0.5f, 0.8f, 0.4f, 0.2f});
    image.setPixel(1, 0, {0.0f, 0.3f, 0.3f, 0.3f});  // transparent: stored as black
    struct Case {
        const char* name;
        float storedRed;  // what the file holds for pixel 0
    };
    // Pixel 0 has red 0.8 and alpha 0.5. The premultiplied EXR holds 0.8 × 0.5 = 0.4, and the
    // straight PNG holds 0.8 unchanged.
    for (const Case& c : {Case{"t.exr", 0.4f}, Case{"t.png", 0.8f}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        cli::writeImage(path, image, "sRGB");
        OIIO::ImageSpec config;
        // Asking for unassociated alpha stops OpenImageIO from premultiplying the PNG as it reads,
        // so raw[0] is the stored value for both formats.
        config.attribute("oiio:UnassociatedAlpha", 1);
        auto in = OIIO::ImageInput::open(path, &config);
        ASSERT_TRUE(in);
        // Two pixels of four channels each make eight floats.
        float raw[8];
        ASSERT_TRUE(in->read_image(0, 0, 0, 4, OIIO::TypeDesc::FLOAT, raw));
        EXPECT_NEAR(raw[0], c.storedRed, 1e-3f);
        // EXR and PNG record the colour space under different attribute names.
        const std::string said = in->spec().get_string_attribute(
            std::string(c.name).ends_with(".exr") ? "colorSpace" : "oiio:ColorSpace");
        EXPECT_EQ(said, "sRGB");
        // Reading back un-premultiplies the EXR, so both formats must give red 0.8 and alpha 0.5
        // again. The looser tolerance allows for the 8-bit PNG: 0.5 cannot be stored exactly in
        // 255 steps.
        const hostsim::Image back = cli::readImage(path, cli::BitDepth::k32);
        EXPECT_NEAR(back.pixel(0, 0).red, 0.8f, 2e-3f);
        EXPECT_NEAR(back.pixel(0, 0).alpha, 0.5f, 2e-3f);
    }
}

// Alpha is 0.5 and red is 0.5. Green at 1 and blue at 0 are the ends of the curve and must map to
// themselves. Converting back must return red to 0.5, so the pair of conversions round-trips.
TEST(ColourConventions, ConversionFollowsTheSrgbCurveAndKeepsAlpha) {
    hostsim::Image image(1, 1, 32);
    image.setPixel(0, 0, {0.5f, 0.5f, 1.0f, 0.0f});
    cli::convertColour(image, "sRGB", cli::sceneLinearColourSpace());
    const hostsim::Color p = image.pixel(0, 0);
    EXPECT_NEAR(p.red, 0.2140f, 1e-3f);  // (0.5 + 0.055) / 1.055 raised to 2.4
    EXPECT_NEAR(p.green, 1.0f, 1e-4f);
    EXPECT_NEAR(p.blue, 0.0f, 1e-6f);
    EXPECT_EQ(p.alpha, 0.5f);
    cli::convertColour(image, cli::sceneLinearColourSpace(), "sRGB");
    EXPECT_NEAR(image.pixel(0, 0).red, 0.5f, 1e-3f);
}

// Both colour-space options must fail on an unknown name, quote that name, and list the known
// spaces, with sRGB among them.
TEST(ColourConventions, UnknownColourSpacesAreRefusedWithTheKnownOnes) {
    for (const char* option : {"--colorspace-in", "--colorspace-out"}) {
        const clitest::ToolRun run =
            clitest::runTool({"render", "--scene", "s.abc", "--plate", "p.png", "--out", "u.png", option, "bogus"});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find("unknown colour space \"bogus\""), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("sRGB"), std::string::npos) << run.err;
    }
}

}  // namespace
