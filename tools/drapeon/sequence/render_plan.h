// What `drapeon render` will do, worked out and checked before any frame is rendered: which plate,
// Rewrap Source and output file each frame uses, and at which composition time it renders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drapeon/image_io/image_limits.h"
#include "drapeon/render_options.h"
#include "drapeon/sequence/comp_time.h"

namespace cli {

struct FrameJob {
    int frame = 0;  // plate frame number; also numbers the output
    std::string platePath;
    std::string rewrapPath;  // empty without a Rewrap Source
    int compFrame = 0;       // composition frame it renders at (time = compFrame x timebase.step)
    std::string outPath;
};

struct RenderPlan {
    int width = 0;  // the composition: the plate's size
    int height = 0;
    BitDepth depth = BitDepth::k8;
    Timebase timebase;
    int startFrame = 1;  // the plate frame at composition time 0
    std::optional<int> frameFromName;  // a single plate image named as this frame of a sequence
    std::vector<FrameJob> jobs;
    int framesInShot = 0;      // the frames asked for, before --chunk and --skip-existing
    std::vector<int> skipped;  // frames left out by --skip-existing: their outputs exist
    // What the user should know before the frames render ("warning: ..." for what may be a mistake),
    // one line each, without the tool's prefix.
    std::vector<std::string> notes;
};

// Finds the plate and Rewrap Source frames on disk, places them in time, names the outputs, and
// checks everything a render needs from the files: frames present, plate sizes equal, outputs
// writable (its folder made when rendering starts) and not in the way. --chunk keeps the jobs of one part of the frames; --skip-existing
// then drops those whose output exists. Throws CliError / UsageError naming the problem and the file.
RenderPlan planRender(const RenderOptions& options);

// Makes the output folder, and any missing folders above it. Throws CliError naming it.
void createOutputFolder(const RenderPlan& plan);

}  // namespace cli
