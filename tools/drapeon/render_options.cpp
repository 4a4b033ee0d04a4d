#include "drapeon/render_options.h"

#include <tuple>

#include "drapeon/cli_error.h"

namespace cli {

const std::vector<OptionSpec>& renderOptionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {"scene", "FILE.abc", "the Alembic scene: mesh with UVs and camera (this or --comp)"},
        {"comp", "FILE.json",
         "a composition instead: solids, a camera layer, the solid to unwrap (see the README)"},
        {"plate", "SEQ", "the footage: one image, or a sequence name.%04d.exr / name.####.exr (required)"},
        {"out", "SEQ", "where to write: one image, or a sequence pattern (required)"},
        {"frames", "RANGE", "plate frames to render: 7, 1-100, 1-100x2, 1-10,20 (default: all on disk)"},
        {"fps", "FPS", "composition frame rate (default 24)"},
        {"start-frame", "N", "plate frame placed at composition time 0 (default: lowest frame on disk)"},
        {"time", "SECONDS", "composition time of a single-image plate, to the nearest frame (default 0)"},
        {"mode", "unwrap|rewrap", "Mode (default unwrap)"},
        {"style", "projection|wireframe", "Renderer Style (default projection)"},
        {"rewrap-source", "SEQ", "the UV texture that rewrap puts back on the mesh (rewrap mode)"},
        {"geometry-index", "N", "Geometry Index: 0 = all meshes combined, N = the N-th mesh (default 0)"},
        {"geometry", "PATH", "choose the mesh by its object path instead (see drapeon info)"},
        {"frame-offset", "FRAMES", "Frame Offset added before the archive time is computed (default 0)"},
        {"frame-rate-override", "FPS", "Frame Rate Override: read the archive at this rate (1 to 120)"},
        {"uv-scale", "X[,Y]", "UV Scale X and Y (0.1 to 5, default 1)"},
        {"max-render-distance", "D", "Max Render Distance (100 to 10000, default 5000)"},
        {"screen-coord-threshold", "T", "Screen Coord Threshold (1000 to 50000, default 8000)"},
        {"far-geometry-threshold", "T", "Far Geometry Threshold (500 to 8000, default 3000)"},
        {"film-offset", "U,V", "Film Offset U and V (-1 to 1, default 0,0)"},
        {"device", "gpu|cpu", "Render Device (default gpu; falls back to the CPU when no GPU works)"},
        {"bit-depth", "8|16|32", "bits per channel of the composition and output (default: the plate's)"},
        {"threads", "N", "frames rendered at once (default 1)"},
        {"overwrite", "", "replace output files that exist (never done otherwise)"},
        {"skip-existing", "",
         "render only the frames whose output is missing (continues an interrupted render; "
         "frames there are kept, even with --overwrite)"},
        {"chunk", "I/N",
         "render only part I of N nearly equal parts of the frames, 0 <= I < N (a farm task)"},
        {"quiet", "", "no progress on stderr"},
    };
    return specs;
}

std::string renderHelp() {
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

RenderOptions readRenderOptions(const ParsedArgs& args) {
    RenderOptions o;
    auto required = [&](const char* name) {
        auto v = args.get(name);
        if (!v || v->empty())
            throw UsageError(std::string("--") + name + " is required (see drapeon render --help)");
        return *v;
    };
    if (!args.positional.empty())
        throw UsageError("unexpected argument \"" + args.positional.front() +
                         "\" (see drapeon render --help)");
    o.comp = args.get("comp");
    if (o.comp && args.has("scene")) throw UsageError("give --scene or --comp, not both");
    if (o.comp && o.comp->empty()) throw UsageError("--comp needs a file");
    if (o.comp && args.has("fps"))
        throw UsageError("--fps is not used with --comp: the composition file gives the frame rate");
    if (!o.comp) o.scene = required("scene");
    o.plate = required("plate");
    o.out = required("out");
    o.rewrapSource = args.get("rewrap-source");
    o.geometryPath = args.get("geometry");
    o.frames = args.get("frames");
    if (auto v = args.get("fps")) o.fps = readNumber("--fps", *v, 0.001, 1000.0);
    if (auto v = args.get("start-frame"))
        o.startFrame = readInt("--start-frame", *v, -1000000000, 1000000000);
    if (auto v = args.get("time")) o.time = readNumber("--time", *v, -1e6, 1e6);
    if (auto v = args.get("bit-depth")) {
        std::string d = readChoice("--bit-depth", *v, {"8", "16", "32"});
        o.bitDepth = d == "8" ? BitDepth::k8 : d == "16" ? BitDepth::k16 : BitDepth::k32;
    }
    if (auto v = args.get("threads")) o.threads = readInt("--threads", *v, 1, 64);
    o.overwrite = args.has("overwrite");
    o.skipExisting = args.has("skip-existing");
    if (auto v = args.get("chunk")) o.chunk = parseFrameChunk("--chunk", *v);
    o.quiet = args.has("quiet");

    EffectControls& c = o.controls;
    if (auto v = args.get("mode"))
        c.mode = readChoice("--mode", *v, {"unwrap", "rewrap"}) == "unwrap" ? EffectMode::Unwrap
                                                                            : EffectMode::Rewrap;
    if (auto v = args.get("style"))
        c.style = readChoice("--style", *v, {"projection", "wireframe"}) == "projection"
                      ? RendererStyle::Projection
                      : RendererStyle::Wireframe;
    if (auto v = args.get("device"))
        c.device =
            readChoice("--device", *v, {"gpu", "cpu"}) == "gpu" ? RenderDevice::Gpu : RenderDevice::Cpu;
    if (auto v = args.get("geometry-index")) c.geometryIndex = readInt("--geometry-index", *v, 0, 63);
    if (auto v = args.get("frame-offset"))
        c.frameOffset = readNumber("--frame-offset", *v, -1000000.0, 1000000.0);
    if (auto v = args.get("frame-rate-override")) {
        c.frameRateOverride = true;
        c.frameRate = readNumber("--frame-rate-override", *v, 1.0, 120.0);
    }
    if (auto v = args.get("uv-scale"))
        std::tie(c.uvScaleX, c.uvScaleY) = readNumberPair("--uv-scale", *v, 0.1, 5.0, true);
    if (auto v = args.get("max-render-distance"))
        c.maxRenderDistance = readNumber("--max-render-distance", *v, 100.0, 10000.0);
    if (auto v = args.get("screen-coord-threshold"))
        c.screenCoordThreshold = readNumber("--screen-coord-threshold", *v, 1000.0, 50000.0);
    if (auto v = args.get("far-geometry-threshold"))
        c.farGeometryThreshold = readNumber("--far-geometry-threshold", *v, 500.0, 8000.0);
    if (auto v = args.get("film-offset"))
        std::tie(c.filmOffsetU, c.filmOffsetV) = readNumberPair("--film-offset", *v, -1.0, 1.0, false);

    // Combinations that cannot mean what the user wants.
    if (o.geometryPath && args.has("geometry-index"))
        throw UsageError("give --geometry or --geometry-index, not both");
    const bool needsSource = c.mode == EffectMode::Rewrap && c.style == RendererStyle::Projection;
    if (needsSource && !o.rewrapSource)
        throw UsageError("--mode rewrap needs --rewrap-source (the UV texture to put back on the mesh)");
    if (!needsSource && o.rewrapSource)
        throw UsageError("--rewrap-source is used only with --mode rewrap and --style projection");
    return o;
}

}  // namespace cli
