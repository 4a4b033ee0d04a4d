// The options of `drapeon render`: the effect's controls plus the files, frames and time placement.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drapeon/image_io/host_image.h"
#include "drapeon/option_parser.h"
#include "drapeon/sequence/frame_chunk.h"

namespace cli {

enum class EffectMode { Unwrap = 1, Rewrap = 2 };            // the "Mode" popup values
enum class RendererStyle { Projection = 1, Wireframe = 2 };  // "Renderer Style"
enum class RenderDevice { Gpu = 1, Cpu = 2 };                // "Render Device"

// Values for the effect's controls, each at the control's default unless an option says otherwise.
struct EffectControls {
    EffectMode mode = EffectMode::Unwrap;
    RendererStyle style = RendererStyle::Projection;
    int geometryIndex = 0;  // 0: all meshes combined; N: the N-th mesh of the archive
    bool frameRateOverride = false;
    double frameRate = 24.0;
    double uvScaleX = 1.0, uvScaleY = 1.0;
    double maxRenderDistance = 5000.0;
    double screenCoordThreshold = 8000.0;
    double farGeometryThreshold = 3000.0;
    double frameOffset = 0.0;
    double filmOffsetU = 0.0, filmOffsetV = 0.0;
    RenderDevice device = RenderDevice::Gpu;
};

struct RenderOptions {
    std::string scene;                        // .abc file (or empty with a composition file)
    std::optional<std::string> comp;          // a composition file (.json) instead of a scene
    std::string plate;                        // image or sequence pattern
    std::string out;                          // image or sequence pattern
    std::optional<std::string> rewrapSource;  // image or sequence pattern
    std::optional<std::string> geometryPath;  // chooses the mesh by object path instead of index
    std::optional<std::string> frames;        // range text; default: every plate frame on disk
    double fps = 24.0;
    std::optional<int> startFrame;     // plate frame placed at time 0 (default: lowest on disk)
    std::optional<double> time;        // seconds, for a single-image plate
    std::optional<BitDepth> bitDepth;  // default: the plate's
    int threads = 1;
    bool overwrite = false;
    bool skipExisting = false;        // frames whose output exists are left as they are
    std::optional<FrameChunk> chunk;  // only this part of the frames (a job-array task)
    bool quiet = false;
    EffectControls controls;
};

const std::vector<OptionSpec>& renderOptionSpecs();
std::string renderHelp();

// Reads and checks every option value (ranges as the effect's controls allow). Throws UsageError.
RenderOptions readRenderOptions(const ParsedArgs& args);

}  // namespace cli
