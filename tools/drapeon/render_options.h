// The options of `drapeon render`: the effect's controls plus the files, frames and time placement.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drapeon/image_io/image_limits.h"
#include "drapeon/option_parser.h"
#include "drapeon/sequence/comp_time.h"
#include "drapeon/sequence/frame_chunk.h"
#include "params/controls.h"

namespace cli {

enum class EffectMode { Unwrap = MODE_UNWRAP, Rewrap = MODE_REWRAP };
enum class RendererStyle { Projection = STYLE_PROJECTION, Wireframe = STYLE_WIREFRAME };
enum class RenderDevice { Gpu = DEVICE_GPU, Cpu = DEVICE_CPU };

// Values for the effect's controls, each at the control's default unless an option says otherwise.
struct EffectControls {
    EffectMode mode = static_cast<EffectMode>(controlDefault(PARAM_MODE));
    RendererStyle style = static_cast<RendererStyle>(controlDefault(PARAM_RENDERER_STYLE));
    // 0: all meshes combined; N: the N-th mesh of the archive
    int geometryIndex = static_cast<int>(controlDefault(PARAM_GEOMETRY_INDEX));
    bool frameRateOverride = controlDefault(PARAM_FRAME_RATE_OVERRIDE) != 0;
    double frameRate = controlDefault(PARAM_FRAME_RATE);
    double uvScaleX = controlDefault(PARAM_UV_SCALE_X), uvScaleY = controlDefault(PARAM_UV_SCALE_Y);
    double maxRenderDistance = controlDefault(PARAM_MAX_RENDER_DISTANCE);
    double screenCoordThreshold = controlDefault(PARAM_EXTREME_COORD_THRESHOLD);
    double farGeometryThreshold = controlDefault(PARAM_FAR_GEOMETRY_THRESHOLD);
    double frameOffset = controlDefault(PARAM_FRAME_OFFSET);
    double filmOffsetU = controlDefault(PARAM_FILM_OFFSET_U),
           filmOffsetV = controlDefault(PARAM_FILM_OFFSET_V);
    RenderDevice device = static_cast<RenderDevice>(controlDefault(PARAM_RENDER_DEVICE));
};

// One frame per core: each frame's reading and writing then overlaps other frames' rendering.
int defaultFrameThreads();

struct RenderOptions {
    std::string scene;                        // .abc file (or empty with a composition file)
    std::optional<std::string> comp;          // a composition file (.json) instead of a scene
    std::string plate;                        // image or sequence pattern
    std::string out;                          // image or sequence pattern
    std::optional<std::string> rewrapSource;  // image or sequence pattern
    std::optional<std::string> geometryPath;  // chooses the mesh by object path instead of index
    std::optional<std::string> frames;        // range text; default: every plate frame on disk
    std::optional<Timebase> fps;              // --fps; else the archive's recorded rate, else 24
    std::optional<int> startFrame;        // plate frame placed at time 0 (default: lowest on disk)
    std::optional<double> time;           // seconds, for a single-image plate
    std::optional<BitDepth> bitDepth;     // default: the plate's
    int threads = defaultFrameThreads();  // frames rendered at once
    bool overwrite = false;
    bool skipExisting = false;        // frames whose output exists are left as they are
    std::optional<FrameChunk> chunk;  // only this part of the frames (a job-array task)
    bool quiet = false;
    bool stMap = false;       // --mode stmap: ST maps of the plate frames instead of the effect's output
    bool keepUnseen = false;  // --unseen keep: the unwrap as the effect draws it, unseen texels too
    std::optional<std::string> colourSpaceIn;   // inputs converted from this to scene-linear
    std::optional<std::string> colourSpaceOut;  // outputs converted to this
    bool stats = false;                    // print where the time went
    std::optional<std::string> statsJson;  // write the same figures as JSON
    EffectControls controls;
};

const std::vector<OptionSpec>& renderOptionSpecs();
// --device, which the demo takes too.
OptionSpec deviceOptionSpec();
RenderDevice readDeviceOption(const std::string& text);
std::string renderHelp();

// Reads and checks every option value (ranges as the effect's controls allow). Throws UsageError.
RenderOptions readRenderOptions(const ParsedArgs& args);

}  // namespace cli
