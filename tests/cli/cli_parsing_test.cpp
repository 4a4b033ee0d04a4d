// The tool's text inputs: frame ranges, sequence names, options.
#include <gtest/gtest.h>

#include <fstream>

#include "drapeon/cli_error.h"
#include "drapeon/control_options.h"
#include "drapeon/option_parser.h"
#include "drapeon/render_options.h"
#include "drapeon/sequence/comp_time.h"
#include "drapeon/sequence/frame_range.h"
#include "drapeon/sequence/sequence_pattern.h"
#include "support/temp_folder.h"

namespace cli {
namespace {

// Each case pairs text with the exact frame list expected. "A-B" is inclusive. "xN" steps from A
// and stops at or below B, so "1-10x3" reaches 10 (1+3·3) while "1-9x4" gives 1, 5, 9. A leading
// minus starts a negative range. Comma pieces keep their written order ("5-6, 1" gives 5, 6, 1),
// and a frame already listed is not listed again ("1-3,2-4" gives 1 to 4).
TEST(FrameRange, ReadsTheUsualForms) {
    struct Case {
        const char* text;
        std::vector<int> frames;
    } cases[] = {
        {"7", {7}},
        {"1-4", {1, 2, 3, 4}},
        {"1-10x3", {1, 4, 7, 10}},
        {"1-9x4", {1, 5, 9}},
        {"-2-1", {-2, -1, 0, 1}},
        {"5-6, 1", {5, 6, 1}},
        {"1-3,2-4", {1, 2, 3, 4}},
    };
    // The whole vector is compared, so both order and repeats count.
    for (const Case& c : cases) EXPECT_EQ(parseFrameRange(c.text), c.frames) << c.text;
}

// Each of these must raise UsageError: empty or half-written text, a reversed range, a zero or
// negative step, a step without a range, an empty list item, a three-part range, a number too big
// for an int, and a range whose ends both fit in an int but that spans two billion frames.
TEST(FrameRange, RefusesMalformedText) {
    for (const char* text : {"", "a", "1-", "-", "5-1", "1-10x0", "1-10x-2", "7x2", "1,,2", "1-2-3",
                             "99999999999", "1-2000000000"}) {
        EXPECT_THROW(parseFrameRange(text), UsageError) << text;
    }
}

// Consecutive frames collapse into "A-B" and lone frames stand alone. The second argument caps how
// many pieces are written before "..." stands for the rest, so {1, 3, 5, 7} with 2 gives "1, 3,
// ...".
TEST(FrameRange, DescribesRunsCompactly) {
    EXPECT_EQ(describeFrames({1, 2, 3, 7, 9, 10}), "1-3, 7, 9-10");
    EXPECT_EQ(describeFrames({1, 3, 5, 7}, 2), "1, 3, ...");
}

// Either notation pads the frame to the field's width but never cuts it, so 12345 in "##" stays
// 12345. A minus sign goes ahead of the padded digits, so -4 under %03d gives -004. "%%" is a
// literal percent, and a name with no field gives the same path for every frame.
TEST(SequencePattern, NamesFramesInBothNotations) {
    struct Case {
        const char* text;
        int frame;
        const char* path;
    } cases[] = {
        {"shot/plate.%04d.exr", 12, "shot/plate.0012.exr"},
        {"shot/plate.####.exr", 12, "shot/plate.0012.exr"},
        {"plate.##.png", 12345, "plate.12345.png"},
        {"plate.%d.png", 7, "plate.7.png"},
        {"p_%03d_%%.tif", -4, "p_-004_%.tif"},
        {"still.png", 99, "still.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(framePath(parseSequencePattern(c.text), c.frame), c.path) << c.text;
    // Only a pattern with a frame field counts as a sequence.
    EXPECT_FALSE(parseSequencePattern("still.png").isSequence);
}

// The frame number must follow a separator in the file name itself, not in a folder name
// ("shot.7"), and must have text before it ("0004.png" is refused). The derived pattern has one
// hash per digit written. A ten-digit number is refused.
TEST(SequencePattern, ReadsTheFrameNumberInASingleImagesName) {
    struct Case {
        const char* name;
        int frame;              // -1: not a numbered image
        const char* sequence;
    } cases[] = {
        {"shot.v2/plate.0004.png", 4, "shot.v2/plate.####.png"},
        {"plate_1001.exr", 1001, "plate_####.exr"},
        {"plate.12.tif", 12, "plate.##.tif"},
        {"plate.png", -1, ""},
        {"plate4.png", -1, ""},
        {"shot.7/plate.png", -1, ""},
        {"0004.png", -1, ""},
        {"plate.1234567890.png", -1, ""},
    };
    for (const Case& c : cases) {
        const std::optional<NumberedImage> n = numberedImage(parseSequencePattern(c.name));
        // The optional is only dereferenced below when the case expects a number, so a wrong
        // answer stops here.
        ASSERT_EQ(n.has_value(), c.frame >= 0) << c.name;
        if (!n) continue;
        EXPECT_EQ(n->frame, c.frame) << c.name;
        EXPECT_EQ(n->sequence.text, c.sequence) << c.name;
        // Rebuilding the path from the derived sequence must give back the exact original name, so
        // the width and separators are kept.
        EXPECT_EQ(framePath(n->sequence, c.frame), c.name) << c.name;
    }
}

// Two frame fields, a conversion other than d, a trailing percent, a field inside a folder name,
// and an over-wide "%099d" must all be refused rather than read one way.
TEST(SequencePattern, RefusesAmbiguousNames) {
    for (const char* text :
         {"a.####.%04d.exr", "a.%s.exr", "a.%x", "dir_%04d/plate.exr", "a.%099d.exr", "a.%"})
        EXPECT_THROW(parseSequencePattern(text), UsageError) << text;
}

// Only the file name is matched; the "dir/" part of the pattern is not required. Digits must be
// padded to exactly the field width: 012 and 00012 fail, while 12345 passes because framePath
// writes a wider number unpadded. "-0003" reads as -3.
TEST(SequencePattern, MatchesOnlyWhatItWouldWrite) {
    const SequencePattern p = parseSequencePattern("dir/plate.####.exr");
    EXPECT_EQ(matchFrame(p, "plate.0012.exr"), 12);
    EXPECT_EQ(matchFrame(p, "plate.12345.exr"), 12345);
    EXPECT_EQ(matchFrame(p, "plate.-0003.exr"), -3);
    for (const char* other : {"plate.012.exr", "plate.00012.exr", "plate.0012.png", "plate.00a2.exr",
                              "plate..exr", "xplate.0012.exr", "plate.0012.exr.tmp"})
        EXPECT_FALSE(matchFrame(p, other)) << other;
}

// The wrong extension, another prefix and the hidden ".p.0006.png" are skipped. The result is in
// ascending order and keeps the gap: {1, 2, 5}. A folder that does not exist raises CliError
// instead of giving an empty list.
TEST(SequencePattern, FindsFramesOnDiskWithGaps) {
    clitest::TempFolder dir;
    for (const char* name :
         {"p.0001.png", "p.0002.png", "p.0005.png", "p.0003.exr", "q.0004.png", ".p.0006.png"})
        std::ofstream(dir / name) << "x";
    EXPECT_EQ(findFramesOnDisk(parseSequencePattern(dir / "p.####.png")), (std::vector<int>{1, 2, 5}));
    EXPECT_THROW(findFramesOnDisk(parseSequencePattern(dir / "missing/p.####.png")), CliError);
}

// Here "fps" has a value name and takes a value, while "quiet" has none and is a flag. Positionals
// may sit between options.
TEST(OptionParser, ReadsValuesFlagsAndPositionals) {
    const std::vector<OptionSpec> specs = {{"fps", "FPS", ""}, {"quiet", "", ""}};
    ParsedArgs a = parseArgs({"--fps", "25", "file.abc", "--quiet"}, specs, "t");
    EXPECT_EQ(a.get("fps"), "25");
    EXPECT_TRUE(a.has("quiet"));
    EXPECT_EQ(a.positional, std::vector<std::string>{"file.abc"});
    // The "=" form lets a value begin with a minus sign.
    EXPECT_EQ(parseArgs({"--fps=-3"}, specs, "t").get("fps"), "-3");
    EXPECT_TRUE(parseArgs({"-h"}, specs, "t").help);

    // These are refused: an unknown long option, a value missing at the end, a repeated option, a
    // value given to a flag, and an unknown short option. The first argument names the case in a
    // failure.
    for (auto args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--fps"}, {"--fps", "1", "--fps", "2"}, {"--quiet=1"}, {"-x"}})
        EXPECT_THROW(parseArgs(args, specs, "t"), UsageError) << args[0];
}

// Each bad value names its option; each control keeps the effect's range.
TEST(RenderOptions, RefusesBadValues) {
    // The base has scene, plate and out, so each case fails only because of its extra arguments.
    const std::vector<std::string> base = {"--scene", "s.abc", "--plate", "p.png", "--out", "o.png"};
    struct Case {
        std::vector<std::string> extra;
        const char* mentions;
    } cases[] = {
        {{"--fps", "0"}, "--fps"},
        {{"--fps", "abc"}, "--fps"},
        {{"--mode", "warp"}, "--mode"},
        {{"--style", "solid"}, "--style"},
        {{"--device", "tpu"}, "--device"},
        {{"--geometry-index", "64"}, "--geometry-index"},
        {{"--frame-rate-override", "0.5"}, "--frame-rate-override"},
        {{"--uv-scale", "0.05"}, "--uv-scale"},
        {{"--uv-scale", "1,x"}, "--uv-scale"},
        {{"--film-offset", "0.5"}, "--film-offset"},
        {{"--film-offset", "0,2"}, "--film-offset"},
        {{"--max-render-distance", "50"}, "--max-render-distance"},
        {{"--screen-coord-threshold", "999"}, "--screen-coord-threshold"},
        {{"--far-geometry-threshold", "9000"}, "--far-geometry-threshold"},
        {{"--bit-depth", "12"}, "--bit-depth"},
        {{"--threads", "0"}, "--threads"},
        {{"--mode", "rewrap"}, "--rewrap-source"},
        {{"--rewrap-source", "t.png"}, "--rewrap-source"},
        {{"--geometry", "/a", "--geometry-index", "1"}, "--geometry"},
        {{"stray"}, "stray"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = base;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        // A try/catch is used instead of EXPECT_THROW because the message must also name the
        // offending option. Note that rewrap mode without a source, and a source without rewrap
        // mode, are both blamed on --rewrap-source.
        try {
            readRenderOptions(parseArgs(args, renderOptionSpecs(), "drapeon render"));
            ADD_FAILURE() << "accepted " << c.extra[0];
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
    // Without --plate and --out the options are refused as well.
    EXPECT_THROW(readRenderOptions(parseArgs({"--scene", "s.abc"}, renderOptionSpecs(), "r")), UsageError);
}

// The controls' own bounds, written as the help writes them, are accepted: "0.1" is inside a range
// that starts at the float 0.1.
TEST(RenderOptions, AcceptsEachControlsBoundsAsTheHelpWritesThem) {
    const std::vector<std::string> base = {"--scene", "s.abc", "--plate", "p.png", "--out", "o.png"};
    struct Case {
        const char* option;
        ParamInternalIndex control;
        bool pair;  // the option takes two values
        bool helpShowsRange;
    };
    const Case cases[] = {
        {"--geometry-index", PARAM_GEOMETRY_INDEX, false, false},
        {"--frame-rate-override", PARAM_FRAME_RATE, false, true},
        {"--uv-scale", PARAM_UV_SCALE_X, false, true},
        {"--max-render-distance", PARAM_MAX_RENDER_DISTANCE, false, true},
        {"--screen-coord-threshold", PARAM_EXTREME_COORD_THRESHOLD, false, true},
        {"--far-geometry-threshold", PARAM_FAR_GEOMETRY_THRESHOLD, false, true},
        {"--frame-offset", PARAM_FRAME_OFFSET, false, false},
        {"--film-offset", PARAM_FILM_OFFSET_U, true, true},
    };
    for (const Case& c : cases) {
        // Splitting at the 4-character " to " gives the two bounds as the help writes them, e.g.
        // "0.1 to 5" gives "0.1" and "5". A pair option is given the bound for both halves, as in
        // "0.1,0.1".
        const std::string range = controlRangeText(c.control);  // "LOW to HIGH"
        const size_t to = range.find(" to ");
        for (const std::string& value : {range.substr(0, to), range.substr(to + 4)}) {
            std::vector<std::string> args = base;
            args.insert(args.end(), {c.option, c.pair ? value + "," + value : value});
            EXPECT_NO_THROW(readRenderOptions(parseArgs(args, renderOptionSpecs(), "r")))
                << c.option << " " << value;
        }
        // Only controls whose help prints a range are searched for in renderHelp.
        if (c.helpShowsRange) {
            EXPECT_NE(renderHelp().find(range), std::string::npos) << c.option;
        }
    }
    EXPECT_NE(renderHelp().find("UV Scale X and Y (0.1 to 5, default 1)"), std::string::npos);
}

TEST(RenderOptions, MapsOptionsOntoControls) {
    const RenderOptions o =
        readRenderOptions(parseArgs({"--scene", "s.abc", "--plate", "p.png", "--out", "o.png", "--mode",
                                     "rewrap", "--rewrap-source", "t.png", "--uv-scale", "2", "--film-offset",
                                     "0.1,-0.2", "--frame-rate-override", "30", "--device", "cpu"},
                                    renderOptionSpecs(), "r"));
    EXPECT_EQ(o.controls.mode, EffectMode::Rewrap);
    // A single --uv-scale value sets both X and Y, while --film-offset "0.1,-0.2" sets U and then
    // V.
    EXPECT_EQ(o.controls.uvScaleX, 2.0);
    EXPECT_EQ(o.controls.uvScaleY, 2.0);
    EXPECT_EQ(o.controls.filmOffsetV, -0.2);
    // Giving --frame-rate-override both switches the override on and sets the rate.
    EXPECT_TRUE(o.controls.frameRateOverride);
    EXPECT_EQ(o.controls.frameRate, 30.0);
    EXPECT_EQ(o.controls.device, RenderDevice::Cpu);

    const RenderOptions ntsc = readRenderOptions(
        parseArgs({"--scene", "s.abc", "--plate", "p.png", "--out", "o.png", "--fps", "30000/1001",
                   "--frame-rate-override", "24000/1001"},
                  renderOptionSpecs(), "drapeon render"));
    ASSERT_TRUE(ntsc.fps);
    // --fps keeps the ratio exactly as scale 30000 and step 1001, while the override control holds
    // the rate as a double near 23.976.
    EXPECT_EQ(ntsc.fps->scale, 30000);
    EXPECT_EQ(ntsc.fps->step, 1001);
    EXPECT_DOUBLE_EQ(ntsc.controls.frameRate, 24000.0 / 1001.0);
}

// A plate frame's comp frame counts from the first frame: 125 - 101 = 24. Half a second at 24 fps
// is frame 12, and 23.976 is read as 24000/1001. A two-billion-frame difference raises CliError,
// while 1e12 seconds and a rate of 0 raise UsageError.
TEST(CompTime, PlacesTheFirstFrameAtZero) {
    const Timebase b24 = timebaseForFps(24);
    EXPECT_EQ(double(b24.scale) / b24.step, 24.0);
    EXPECT_EQ(compFrameOfPlateFrame(b24, 101, 101), 0);
    EXPECT_EQ(compFrameOfPlateFrame(b24, 125, 101), 24);
    EXPECT_EQ(compFrameOfSeconds(b24, 0.5), 12);
    const Timebase ntsc = timebaseForFps(23.976);
    EXPECT_EQ(ntsc.scale, 24000);
    EXPECT_EQ(ntsc.step, 1001);
    EXPECT_THROW(compFrameOfPlateFrame(b24, 1000000000, -1000000000), CliError);
    EXPECT_THROW(compFrameOfSeconds(b24, 1e12), UsageError);
    EXPECT_THROW(timebaseForFps(0), UsageError);
}

// A whole rate is stored as rate×1000 over 1000, and a ratio that comes out whole is stored the
// same way ("50/2" gives 25000/1000). "23.976" becomes 24000/1001, and "25/2" stays as 25/2. In
// these cases only the /1001 rates show their ratio in the description.
TEST(CompTime, ReadsRatesAsNumbersOrRatios) {
    struct Case {
        const char* text;
        int32_t scale, step;
        const char* said;
    } cases[] = {
        {"24", 24000, 1000, "24 fps"},
        {"23.976", 24000, 1001, "23.976 fps (24000/1001)"},
        {"24000/1001", 24000, 1001, "23.976 fps (24000/1001)"},
        {"60000/1001", 60000, 1001, "59.94 fps (60000/1001)"},
        {"50/2", 25000, 1000, "25 fps"},
        {"25/2", 25, 2, "12.5 fps"},
    };
    for (const Case& c : cases) {
        const Timebase base = parseFrameRate("--fps", c.text);
        EXPECT_EQ(base.scale, c.scale) << c.text;
        EXPECT_EQ(base.step, c.step) << c.text;
        EXPECT_EQ(describeFrameRate(base), c.said) << c.text;
    }
    // Empty parts, a zero or negative term, an exponent or a decimal inside a ratio, a numerator
    // past int32, 0, and rates of 1001 and 2000 fps are all refused.
    for (const char* bad : {"", "/", "24/", "/1001", "0/5", "24/0", "-24/1", "1e3/1", "24.5/1", "2000/1",
                            "9999999999/1", "abc", "0", "1001"})
        EXPECT_THROW(parseFrameRate("--fps", bad), UsageError) << bad;
}

}  // namespace
}  // namespace cli
