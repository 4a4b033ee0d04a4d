/*
 * Defines the options of drapeon render and turns parsed arguments into a RenderOptions.
 * renderOptionSpecs is the one table that both the parser and renderHelp read, and several entries
 * take their value names, ranges and defaults from the effect's controls, so help text and value
 * checks follow the same source. readRenderOptions reads each option through the generic value
 * readers or the control readers, then refuses combinations that cannot mean what was asked, such
 * as stmap without an .exr output or rewrap without a source. Anything not given keeps
 * RenderOptions' defaults.
 */
#include "drapeon/render_options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>
#include <tuple>

#include "drapeon/cli_error.h"
#include "drapeon/control_options.h"
#include "drapeon/image_io/colour_conversion.h"

namespace cli {

int defaultFrameThreads() {
    // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 1;
    // the cap of 64 matches the upper bound of --threads.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 64);
}

namespace {

// "Max Render Distance (100 to 10000, default 5000)".
std::string controlHelp(ParamInternalIndex control) {
    // Name, range and default all come from the control's own entry, so the help follows the
    // effect's limits.
    return std::string(controlOf(control).name) + " (" + controlRangeAndDefaultText(control) + ")";
}

// "Mode (default unwrap)".
std::string popupHelp(ParamInternalIndex control, const std::string& more = "") {
    // `more` goes inside the parentheses after the default choice, as in the device help "(default
    // …; falls back to the CPU when no GPU works)".
    return std::string(controlOf(control).name) + " (default " + controlDefaultChoice(control) + more + ")";
}

}  // namespace

// The value name lists the device control's choices, so the help shows every device the effect
// offers.
OptionSpec deviceOptionSpec() {
    return {"device", controlChoicesText(PARAM_RENDER_DEVICE),
            popupHelp(PARAM_RENDER_DEVICE, "; falls back to the CPU when no GPU works")};
}

RenderDevice readDeviceOption(const std::string& text) {
    // The cast takes the chosen index as a RenderDevice, so the enum's order must follow the
    // control's list of choices.
    return static_cast<RenderDevice>(readControlChoice("--device", text, PARAM_RENDER_DEVICE));
}

const std::vector<OptionSpec>& renderOptionSpecs() {
    // Built once, on the first call; the order here is the order --help prints. The four entries
    // with an empty value name (overwrite, skip-existing, quiet, stats) are flags.
    static const std::vector<OptionSpec> specs = {
        {"scene", "FILE.abc", "the Alembic scene: mesh with UVs and camera (this or --comp)"},
        {"comp", "FILE.json",
         "a composition instead: solids, a camera layer, the solid to unwrap (see the README)"},
        {"plate", "SEQ", "the footage: one image, or a sequence name.%04d.exr / name.####.exr (required)"},
        {"out", "SEQ", "where to write: one image, or a sequence pattern (required)"},
        {"frames", "RANGE", "plate frames to render: 7, 1-100, 1-100x2, 1-10,20 (default: all on disk)"},
        {"fps", "FPS",
         "composition frame rate: 25, 23.976 or 24000/1001 (default: the rate the archive records, "
         "else 24)"},
        {"start-frame", "N", "plate frame placed at composition time 0 (default: lowest frame on disk)"},
        {"time", "SECONDS", "composition time of a single-image plate, to the nearest frame (default 0)"},
        {"mode", controlChoicesText(PARAM_MODE) + "|stmap",
         popupHelp(PARAM_MODE) + "; stmap writes, per plate frame, a float EXR of the u and v each pixel "
                                 "sees (R, G) and coverage (A), for Nuke's STMap or oiiotool --st_warp"},
        {"colorspace-in", "NAME",
         "the colour space of the plate and Rewrap Source, converted to scene-linear with OpenColorIO "
         "($OCIO, else OpenImageIO's built-in linear, sRGB, Rec709; default: no conversion)"},
        {"colorspace-out", "NAME", "convert the output to this colour space (default: no conversion)"},
        {"unseen", "transparent|keep",
         "unwrap texels the camera did not see (hidden, turned away, outside the frame): transparent "
         "(default) or kept as the effect draws them"},
        {"style", controlChoicesText(PARAM_RENDERER_STYLE), popupHelp(PARAM_RENDERER_STYLE)},
        {"rewrap-source", "SEQ", "the UV texture that rewrap puts back on the mesh (rewrap mode)"},
        {"geometry-index", "N",
         "Geometry Index: 0 = all meshes combined, N = the N-th mesh (default " +
             controlDefaultText(PARAM_GEOMETRY_INDEX) + ")"},
        {"geometry", "PATH", "choose the mesh by its object path instead (see drapeon info)"},
        {"frame-offset", "FRAMES",
         "Frame Offset added before the archive time is computed (default " +
             controlDefaultText(PARAM_FRAME_OFFSET) + ")"},
        {"frame-rate-override", "FPS",
         "Frame Rate Override: read the archive at this rate (" + controlRangeText(PARAM_FRAME_RATE) + ")"},
        {"uv-scale", "X[,Y]", "UV Scale X and Y (" + controlRangeAndDefaultText(PARAM_UV_SCALE_X) + ")"},
        {"max-render-distance", "D", controlHelp(PARAM_MAX_RENDER_DISTANCE)},
        {"screen-coord-threshold", "T", controlHelp(PARAM_EXTREME_COORD_THRESHOLD)},
        {"far-geometry-threshold", "T", controlHelp(PARAM_FAR_GEOMETRY_THRESHOLD)},
        {"film-offset", "U,V",
         "Film Offset U and V (" + controlRangeAndDefaultText(PARAM_FILM_OFFSET_U) + "," +
             controlDefaultText(PARAM_FILM_OFFSET_V) + ")"},
        deviceOptionSpec(),
        {"bit-depth", "8|16|32", "bits per channel of the composition and output (default: the plate's)"},
        {"threads", "N", "frames rendered at once (default: one per core)"},
        {"overwrite", "", "replace output files that exist (never done otherwise)"},
        {"skip-existing", "",
         "render only the frames whose output is missing (continues an interrupted render; "
         "frames there are kept, even with --overwrite)"},
        {"chunk", "I/N",
         "render only part I of N nearly equal parts of the frames, 0 <= I < N (a farm task)"},
        {"quiet", "", "no progress on stderr"},
        {"stats", "", "print on stderr where the time went: scene, read, render, write, total"},
        {"stats-json", "FILE", "write the same figures to FILE as JSON"},
    };
    // A reference to the function-local static, valid for the rest of the program.
    return specs;
}

std::string renderHelp() {
    // The options block is generated from the same table the parser uses, so a new entry appears
    // in the help without changes here.
    return "Usage: drapeon render --scene FILE.abc --plate SEQ --out SEQ [options]\n"
           "       drapeon render --comp FILE.json --plate SEQ --out SEQ [options]\n"
           "\n"
           "Renders plate frames through the Drapeon effect, as a host would: the plate is the layer the\n"
           "effect is applied to, the scene is its 3D Source. The composition has the plate's size; the\n"
           "plate's first frame sits at composition time 0, so plate frame F renders at (F - first) / fps.\n"
           "Each output frame appears only when complete; existing files are kept unless --overwrite.\n"
           "An interrupted render keeps its complete frames: run it again with --skip-existing to finish.\n"
           "\n"
           "Options:\n" +
           describeOptions(renderOptionSpecs()) +
           "\n"
           "With --comp the composition file gives the size (the plate's) and the frame rate (instead of\n"
           "--fps); its 3D Source solid is seen through its camera layer.\n"
           "\n"
           "Examples:\n"
           "  drapeon render --scene shot.abc --plate plate.####.png --frames 1-48 --out unwrap.####.png\n"
           "  drapeon render --scene shot.abc --plate plate.####.png --mode rewrap \\\n"
           "      --rewrap-source paint.png --out rewrap.####.exr --bit-depth 32 --threads 2\n"
           "  drapeon render --comp shot.json --plate plate.####.exr --out unwrap.####.exr\n";
}

// Reads the options in table order, then checks the combinations at the end, once every value is
// known.
RenderOptions readRenderOptions(const ParsedArgs& args) {
    RenderOptions o;
    // An option given with an empty value ("--plate=") counts as missing, just as one left out
    // does.
    auto required = [&](const char* name) {
        auto v = args.get(name);
        if (!v || v->empty())
            throw UsageError(std::string("--") + name + " is required (see drapeon render --help)");
        return *v;
    };
    // Render takes no positional arguments; only the first stray one is named in the message.
    if (!args.positional.empty())
        throw UsageError("unexpected argument \"" + args.positional.front() +
                         "\" (see drapeon render --help)");
    o.comp = args.get("comp");
    if (o.comp && args.has("scene")) throw UsageError("give --scene or --comp, not both");
    // Catches "--comp=" or "--comp ''", which parseArgs accepts as an empty value.
    if (o.comp && o.comp->empty()) throw UsageError("--comp needs a file");
    if (o.comp && args.has("fps"))
        throw UsageError("--fps is not used with --comp: the composition file gives the frame rate");
    // With --comp the scene stays at its default and is never read from the arguments.
    if (!o.comp) o.scene = required("scene");
    o.plate = required("plate");
    o.out = required("out");
    o.rewrapSource = args.get("rewrap-source");
    o.geometryPath = args.get("geometry");
    o.frames = args.get("frames");
    if (auto v = args.get("fps")) o.fps = parseFrameRate("--fps", *v);
    // The start frame is limited to ±1e9, inside int, so readInt's narrowing cast is exact.
    if (auto v = args.get("start-frame"))
        o.startFrame = readInt("--start-frame", *v, -1000000000, 1000000000);
    if (auto v = args.get("time")) o.time = readNumber("--time", *v, -1e6, 1e6);
    if (auto v = args.get("bit-depth")) {
        std::string d = readChoice("--bit-depth", *v, {"8", "16", "32"});
        // readChoice has already limited the text to these three, so anything that is not "8" or
        // "16" here is "32".
        o.bitDepth = d == "8" ? BitDepth::k8 : d == "16" ? BitDepth::k16 : BitDepth::k32;
    }
    // 1 to 64, the same cap defaultFrameThreads applies.
    if (auto v = args.get("threads")) o.threads = readInt("--threads", *v, 1, 64);
    o.overwrite = args.has("overwrite");
    o.skipExisting = args.has("skip-existing");
    // parseFrameChunk takes the "I/N" text; the help requires 0 <= I < N.
    if (auto v = args.get("chunk")) o.chunk = parseFrameChunk("--chunk", *v);
    o.quiet = args.has("quiet");
    o.stats = args.has("stats");
    if (auto v = args.get("stats-json")) o.statsJson = *v;

    EffectControls& c = o.controls;
    if (auto v = args.get("mode")) {
        // "stmap" is not one of the effect's modes: it only sets stMap, and c.mode keeps its
        // default, which the later checks then see.
        o.stMap = *v == "stmap";
        if (!o.stMap) c.mode = static_cast<EffectMode>(readControlChoice("--mode", *v, PARAM_MODE));
    }
    if (auto v = args.get("colorspace-in")) {
        // Colour-space names are checked here, so a bad name fails before any frame is read.
        checkColourSpace("--colorspace-in", *v);
        o.colourSpaceIn = *v;
    }
    if (auto v = args.get("colorspace-out")) {
        checkColourSpace("--colorspace-out", *v);
        o.colourSpaceOut = *v;
    }
    // Only "keep" sets keepUnseen; "transparent" leaves it false.
    if (auto v = args.get("unseen")) o.keepUnseen = readChoice("--unseen", *v, {"transparent", "keep"}) == "keep";
    if (auto v = args.get("style"))
        c.style = static_cast<RendererStyle>(readControlChoice("--style", *v, PARAM_RENDERER_STYLE));
    if (auto v = args.get("device")) c.device = readDeviceOption(*v);
    // readWholeControl reads a whole number against the Geometry Index control, where 0 means all
    // meshes combined.
    if (auto v = args.get("geometry-index"))
        c.geometryIndex = readWholeControl("--geometry-index", *v, PARAM_GEOMETRY_INDEX);
    if (auto v = args.get("frame-offset"))
        c.frameOffset = readControl("--frame-offset", *v, PARAM_FRAME_OFFSET);
    if (auto v = args.get("frame-rate-override")) {
        // Giving the option at all switches the override on; the rate is then read against the
        // Frame Rate control's range.
        c.frameRateOverride = true;
        // A ratio ("24000/1001") is checked against the control's range as the number it stands for.
        std::string rate = *v;
        if (rate.find('/') != std::string::npos) {
            char text[40];
            // A ratio is turned into decimal text with 17 significant digits, enough to hold the
            // double exactly, so "24000/1001" is checked as about 23.976 rather than refused as
            // text.
            std::snprintf(text, sizeof text, "%.17g", framesPerSecond(parseFrameRate("--frame-rate-override", rate)));
            rate = text;
        }
        c.frameRate = readControl("--frame-rate-override", rate, PARAM_FRAME_RATE);
    }
    if (auto v = args.get("uv-scale"))
        std::tie(c.uvScaleX, c.uvScaleY) = readControlPair("--uv-scale", *v, PARAM_UV_SCALE_X, true);
    if (auto v = args.get("max-render-distance"))
        c.maxRenderDistance = readControl("--max-render-distance", *v, PARAM_MAX_RENDER_DISTANCE);
    if (auto v = args.get("screen-coord-threshold"))
        c.screenCoordThreshold = readControl("--screen-coord-threshold", *v, PARAM_EXTREME_COORD_THRESHOLD);
    if (auto v = args.get("far-geometry-threshold"))
        c.farGeometryThreshold = readControl("--far-geometry-threshold", *v, PARAM_FAR_GEOMETRY_THRESHOLD);
    if (auto v = args.get("film-offset"))
        std::tie(c.filmOffsetU, c.filmOffsetV) =
            readControlPair("--film-offset", *v, PARAM_FILM_OFFSET_U, false);

    // Combinations that cannot mean what the user wants.
    if (o.stMap) {
        // The last four characters, lowercased, so "OUT.####.EXR" passes; a name shorter than four
        // characters is compared whole and fails.
        std::string extension = o.out.size() >= 4 ? o.out.substr(o.out.size() - 4) : o.out;
        for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (extension != ".exr")
            throw UsageError("--mode stmap writes float EXR files: name the output *.exr");
        // Any --style other than projection is refused with stmap.
        if (c.style != RendererStyle::Projection)
            throw UsageError("--mode stmap draws no wireframe: leave out --style");
        if (o.comp) throw UsageError("--mode stmap needs an Alembic --scene, not --comp");
        if (o.colourSpaceIn || o.colourSpaceOut)
            throw UsageError("--mode stmap writes coordinates, not colour: leave out --colorspace-in/-out");
    }
    // Uses the final mode and style, so when --mode is left out the default mode decides whether
    // --unseen is allowed.
    if (args.has("unseen") && (c.mode != EffectMode::Unwrap || c.style != RendererStyle::Projection || o.stMap))
        throw UsageError("--unseen applies only to --mode unwrap with --style projection");
    if (o.geometryPath && args.has("geometry-index"))
        throw UsageError("give --geometry or --geometry-index, not both");
    // A source is needed exactly for rewrap drawn in projection style; rewrap in any other style
    // refuses one, as does every other mode.
    const bool needsSource = c.mode == EffectMode::Rewrap && c.style == RendererStyle::Projection;
    if (needsSource && !o.rewrapSource)
        throw UsageError("--mode rewrap needs --rewrap-source (the UV texture to put back on the mesh)");
    if (!needsSource && o.rewrapSource)
        throw UsageError("--rewrap-source is used only with --mode rewrap and --style projection");
    // Every cross-check passed; the result still holds file names that nothing here has opened.
    return o;
}

}  // namespace cli
