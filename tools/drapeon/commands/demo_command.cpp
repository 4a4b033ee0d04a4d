/*
 * Builds a complete demonstration shot in one folder and runs it through the renderer, so a user
 * can see unwrap and rewrap work without material of their own. It writes a texture, an opaque
 * black backdrop and an Alembic scene, films a plate by rewrapping the texture over the backdrop,
 * unwraps that plate, and rewraps the unwrap. It then does the same for a card in a composition
 * file and adds a wireframe pass. Every pass copies one shared set of render options and changes
 * only its mode, plate and output. The order matters because each pass reads the files the one
 * before it wrote. At the end it measures how closely each round trip returns its input and prints
 * a report.
 */
#include "drapeon/commands/demo_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "drapeon/cli_error.h"
#include "drapeon/commands/render_command.h"
#include "drapeon/demo/demo_comp.h"
#include "drapeon/demo/demo_round_trip.h"
#include "drapeon/demo/demo_scene.h"
#include "drapeon/demo/demo_texture.h"
#include "drapeon/image_io/atomic_file.h"
#include "drapeon/image_io/image_compare.h"
#include "drapeon/image_io/image_file.h"
#include "drapeon/option_parser.h"
#include "drapeon/sequence/sequence_pattern.h"

namespace cli {
namespace {
namespace fs = std::filesystem;

// Built once, on first use; the parser and the help text read the same list, so the two cannot
// disagree.
const std::vector<OptionSpec>& demoOptionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {"frames", "N", "how many frames the shot has (1 to 240, default 24)"},
        {"threads", "N", "frames rendered at once (default: up to 4, one per core)"},
        deviceOptionSpec(),
        {"overwrite", "", "replace the files of an earlier demo in DIR"},
        {"quiet", "", "no progress on stderr"},
    };
    return specs;
}

std::string demoHelp() {
    return "Usage: drapeon demo [options] [DIR]\n"
           "\n"
           "Writes a built-in shot into DIR (default ./demo): a texture, an Alembic scene with a camera\n"
           "swinging around a waving sheet, and a plate sequence filmed by rewrapping the texture onto the\n"
           "sheet through the effect. Then unwraps the plate back into UV space, rewraps that onto the\n"
           "sheet again, and reports how closely each round trip returns what it started from. Then the\n"
           "same with a card in a composition (comp/shot.json, the format drapeon render --comp reads).\n"
           "\n"
           "Options:\n" +
           describeOptions(demoOptionSpecs()) +
           "\n"
           "Example:\n"
           "  drapeon demo /tmp/drapeon-demo\n";
}

// The callback writes to the temporary path, and commit is reached only when it returns without
// throwing, so a failed write never publishes a file under the final name.
void writeFileAtomically(const std::string& path, bool overwrite,
                         const std::function<void(const std::string&)>& write) {
    AtomicFile file(path, overwrite);
    write(file.tempPath());
    file.commit();
}

}  // namespace

int runDemoCommand(const std::vector<std::string>& args) {
    const ParsedArgs parsed = parseArgs(args, demoOptionSpecs(), "drapeon demo");
    if (parsed.help) {
        std::fputs(demoHelp().c_str(), stdout);
        return 0;
    }
    // Zero positional arguments means the default folder ./demo; more than one is a usage error
    // (exit status 2).
    if (parsed.positional.size() > 1) throw UsageError("give at most one folder (see drapeon demo --help)");
    const fs::path dir = parsed.positional.empty() ? fs::path("demo") : fs::path(parsed.positional[0]);
    DemoShotSize size;
    if (auto v = parsed.get("frames")) size.frames = readInt("--frames", *v, 1, 240);
    // hardware_concurrency may report 0, so the default is clamped to 1..4: 16 cores gives 4, 0
    // gives 1.
    const int threads = parsed.get("threads")
                            ? readInt("--threads", *parsed.get("threads"), 1, 64)
                            : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // Starts from the device a default-constructed EffectControls holds, so without --device the
    // demo uses the same device as a plain render.
    RenderDevice device = EffectControls{}.device;
    if (auto v = parsed.get("device")) device = readDeviceOption(*v);
    const bool overwrite = parsed.has("overwrite");
    const bool quiet = parsed.has("quiet");

    std::error_code ec;
    // The empty name creates DIR itself. create_directories reports through ec instead of
    // throwing, and a folder that already exists is not an error.
    for (const char* sub : {"", "plate", "unwrap", "rewrap"}) {
        fs::create_directories(dir / sub, ec);
        if (ec) throw CliError("cannot create the folder " + (dir / sub).string() + ": " + ec.message());
    }
    const std::string texture = (dir / "texture.png").string();
    const std::string backdrop = (dir / "backdrop.png").string();
    const std::string scene = (dir / "scene.abc").string();
    const std::string plate = (dir / "plate" / "plate.####.png").string();
    const std::string unwrap = (dir / "unwrap" / "unwrap.####.png").string();
    const std::string rewrap = (dir / "rewrap" / "rewrap.####.png").string();

    const hostsim::Image textureImage = makeDemoTexture(size.width, size.height);
    writeFileAtomically(texture, overwrite, [&](const std::string& p) { writeImage(p, textureImage); });
    // Opaque black: the effect keeps only as much of its output as the layer it is applied to covers.
    hostsim::Image black = newImage(size.width, size.height, BitDepth::k8);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) black.setPixel(x, y, {1.0f, 0.0f, 0.0f, 0.0f});
    writeFileAtomically(backdrop, overwrite, [&](const std::string& p) { writeImage(p, black); });
    // An archive error becomes a CliError naming the file, so the user sees one line; because it
    // is thrown inside the callback, the scene is not committed.
    writeFileAtomically(scene, overwrite, [&](const std::string& p) {
        try {
            abc::writeArchive(p, makeDemoScene(size));
        } catch (const abc::Error& e) {
            throw CliError("cannot write " + scene + ": " + e.reason());
        }
    });

    // Shared starting point for every pass below; each pass copies it and changes only what
    // differs. The frame range "1-N" runs from 1 to the shot length, so 24 frames gives "1-24".
    RenderOptions base;
    base.scene = scene;
    base.fps = timebaseForFps(size.fps);
    base.frames = "1-" + std::to_string(size.frames);
    base.threads = threads;
    base.overwrite = overwrite;
    base.quiet = quiet;
    base.controls.device = device;
    // Progress goes to stderr, and only without --quiet, so stdout carries nothing but the final
    // report.
    auto say = [&](const char* text) {
        if (!quiet) std::fprintf(stderr, "drapeon demo: %s\n", text);
    };

    // 1. Film the shot: the texture rewrapped onto the sheet, then laid over the black backdrop as a
    //    composition would, so that the plate is opaque like filmed footage.
    say("filming the plate: rewrapping texture.png onto the sheet");
    // The process id makes the name unique, so two demos writing into the same DIR at once do not
    // share a scratch folder.
    const fs::path filming = dir / (".filming-" + std::to_string(getpid()));
    fs::create_directory(filming, ec);
    if (ec) throw CliError("cannot create the folder " + filming.string() + ": " + ec.message());
    // Removes the scratch folder when the command returns or throws. Errors are ignored because a
    // leftover scratch folder should not turn a finished demo into a failure.
    struct RemoveFolder {
        fs::path path;
        ~RemoveFolder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeFilming{filming};
    // Films `options` (a rewrap of the texture over the backdrop) into the opaque plate `platePath`.
    const auto filmPlate = [&](RenderOptions film, const std::string& platePath) {
        film.plate = backdrop;
        film.controls.mode = EffectMode::Rewrap;
        film.rewrapSource = texture;
        film.out = (filming / "film.####.png").string();
        film.overwrite = true;
        renderShot(film);
        const SequencePattern filmPattern = parseSequencePattern(film.out);
        const SequencePattern platePattern = parseSequencePattern(platePath);
        // Frames 1..size.frames are the same range as base.frames, so every frame the render wrote
        // is read back.
        for (int f = 1; f <= size.frames; ++f) {
            hostsim::Image frame = readImage(framePath(filmPattern, f), BitDepth::k8);
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < frame.width(); ++x) {
                    const hostsim::Color p = frame.pixel(x, y);
                    // Multiplies each colour by alpha and sets alpha to one, which equals laying
                    // the frame over opaque black. For example, alpha 0.5 with red 0.8 becomes an
                    // opaque pixel with red 0.4.
                    frame.setPixel(x, y, {1.0f, p.red * p.alpha, p.green * p.alpha, p.blue * p.alpha});
                }
            }
            writeFileAtomically(framePath(platePattern, f), overwrite,
                                [&](const std::string& path) { writeImage(path, frame); });
        }
    };
    // Must come first, because the unwrap below reads this plate and the rewrap is compared
    // against it.
    filmPlate(base, plate);
    const SequencePattern platePattern = parseSequencePattern(plate);

    // 2. Unwrap the plate back into UV space.
    say("unwrapping the plate into UV space");
    // Keeps the mode that base has, unlike the rewrap passes, which set EffectMode::Rewrap
    // explicitly.
    RenderOptions unwrapShot = base;
    unwrapShot.plate = plate;
    unwrapShot.out = unwrap;
    renderShot(unwrapShot);

    // 3. Put each unwrapped frame back onto the sheet.
    say("rewrapping the unwrapped frames onto the sheet");
    RenderOptions rewrapShot = base;
    // The plate here is the backdrop: the effect keeps only what the layer covers, and the opaque
    // backdrop covers every pixel.
    rewrapShot.plate = backdrop;
    rewrapShot.controls.mode = EffectMode::Rewrap;
    // rewrapSource is the unwrap sequence, so frame f of this pass rewraps frame f of the unwrap.
    rewrapShot.rewrapSource = unwrap;
    rewrapShot.out = rewrap;
    renderShot(rewrapShot);

    // 4. The same for a card in a composition seen by its camera layer: no 3D application needed.
    say("filming, unwrapping, rewrapping and drawing the wireframe of the composition shot (comp/shot.json)");
    const std::string comp = (dir / "comp" / "shot.json").string();
    const std::string compPlate = (dir / "comp" / "plate" / "plate.####.png").string();
    const std::string compUnwrap = (dir / "comp" / "unwrap" / "unwrap.####.png").string();
    const std::string compRewrap = (dir / "comp" / "rewrap" / "rewrap.####.png").string();
    const std::string compWireframe = (dir / "comp" / "wireframe" / "wireframe.####.png").string();
    // Creating comp/plate also creates comp itself, which the composition file needs.
    for (const char* sub : {"comp/plate", "comp/unwrap", "comp/rewrap", "comp/wireframe"}) {
        fs::create_directories(dir / sub, ec);
        if (ec) throw CliError("cannot create the folder " + (dir / sub).string() + ": " + ec.message());
    }
    const std::string compJson = demoCompositionJson(size);
    // A failed flush throws inside the callback, so a truncated shot.json is never committed.
    writeFileAtomically(comp, overwrite, [&](const std::string& p) {
        std::ofstream out(p, std::ios::binary);
        out << compJson;
        if (!out.flush()) throw CliError("cannot write " + comp);
    });
    // Clears the scene so this pass reads only the composition, while fps, frame range, threads
    // and device stay those of the Alembic shot.
    RenderOptions compBase = base;
    compBase.scene.clear();
    compBase.comp = comp;
    filmPlate(compBase, compPlate);
    RenderOptions compUnwrapShot = compBase;
    compUnwrapShot.plate = compPlate;
    compUnwrapShot.out = compUnwrap;
    renderShot(compUnwrapShot);
    RenderOptions compRewrapShot = compBase;
    compRewrapShot.plate = backdrop;
    compRewrapShot.controls.mode = EffectMode::Rewrap;
    compRewrapShot.rewrapSource = compUnwrap;
    compRewrapShot.out = compRewrap;
    renderShot(compRewrapShot);
    // Copies the comp unwrap options, so the wireframe sees the same plate and mode; only the
    // style and the output change.
    RenderOptions compWireframeShot = compUnwrapShot;
    compWireframeShot.controls.style = RendererStyle::Wireframe;
    compWireframeShot.out = compWireframe;
    renderShot(compWireframeShot);

    // Unwrap: the texels it filled (opaque) against the texture. Rewrap: the sheet's pixels against the
    // plate.
    const RoundTrip unwrapTrip = measureRoundTrip(
        unwrap, [&](int) { return textureImage; }, size.frames, compareOpaquePixels);
    const RoundTrip compTrip = measureRoundTrip(
        compUnwrap, [&](int) { return textureImage; }, size.frames, compareOpaquePixels);
    const RoundTrip rewrapTrip = measureRoundTrip(
        rewrap, [&](int f) { return readImage(framePath(platePattern, f), BitDepth::k8); }, size.frames,
        compareOnSheet);
    const SequencePattern compPlatePattern = parseSequencePattern(compPlate);
    const RoundTrip compRewrapTrip = measureRoundTrip(
        compRewrap, [&](int f) { return readImage(framePath(compPlatePattern, f), BitDepth::k8); }, size.frames,
        compareOnSheet);

    std::printf("Demo shot in %s (%d x %d, %d frames at %g fps):\n", dir.string().c_str(), size.width,
                size.height, size.frames, size.fps);
    std::printf(
        "  texture.png             the built-in texture the camera films (note the \"F\" top left)\n");
    std::printf(
        "  scene.abc               a waving sheet and a camera swinging around it (drapeon info %s)\n",
        scene.c_str());
    std::printf("  plate/plate.####.png    the shot: texture.png rewrapped onto the sheet, frame by frame\n");
    std::printf(
        "  unwrap/unwrap.####.png  the shot unwrapped back into UV space: should look like texture.png\n");
    std::printf(
        "  rewrap/rewrap.####.png  the unwrapped frames put back onto the sheet: should match the plate\n");
    std::printf("Round trips (PSNR over the texels the unwrap filled and the pixels the sheet covers):\n");
    std::printf("  unwrap vs texture.png:  mean %.2f dB, lowest %.2f dB (frame %d), mean error %.2f/255\n",
                unwrapTrip.meanPsnr, unwrapTrip.lowestPsnr, unwrapTrip.lowestFrame, unwrapTrip.meanError);
    std::printf("  rewrap vs plate:        mean %.2f dB, lowest %.2f dB (frame %d), mean error %.2f/255\n",
                rewrapTrip.meanPsnr, rewrapTrip.lowestPsnr, rewrapTrip.lowestFrame, rewrapTrip.meanError);
    std::printf("  comp/shot.json          a card in a composition and a camera dollying across it\n");
    std::printf("  comp/plate, comp/unwrap, comp/rewrap, comp/wireframe\n"
                "                          that shot filmed, unwrapped, put back on the card, and the card's grid\n");
    std::printf("  comp unwrap vs texture: mean %.2f dB, lowest %.2f dB (frame %d), mean error %.2f/255\n",
                compTrip.meanPsnr, compTrip.lowestPsnr, compTrip.lowestFrame, compTrip.meanError);
    std::printf("  comp rewrap vs plate:   mean %.2f dB, lowest %.2f dB (frame %d), mean error %.2f/255\n",
                compRewrapTrip.meanPsnr, compRewrapTrip.lowestPsnr, compRewrapTrip.lowestFrame,
                compRewrapTrip.meanError);
    // Middle frame for the hint below: 24 frames gives 12, 25 gives 13, and 1 gives 1.
    const int middle = (size.frames + 1) / 2;
    std::printf(
        "Look at: unwrap/unwrap.%04d.png beside texture.png (same layout; the sheet's edges soften),\n"
        "and plate/plate.%04d.png beside rewrap/rewrap.%04d.png.\n",
        middle, middle, middle);
    return 0;
}

}  // namespace cli
