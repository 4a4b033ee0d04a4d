#include "drapeon/sequence/render_plan.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>

#include "drapeon/cli_error.h"
#include "drapeon/image_io/image_file.h"
#include "drapeon/sequence/frame_chunk.h"
#include "drapeon/sequence/frame_range.h"
#include "drapeon/sequence/sequence_pattern.h"

namespace cli {
namespace fs = std::filesystem;

namespace {

std::vector<int> missingFrames(const std::vector<int>& wanted, const std::vector<int>& onDisk) {
    std::vector<int> missing;
    for (int f : wanted) {
        if (!std::binary_search(onDisk.begin(), onDisk.end(), f)) missing.push_back(f);
    }
    std::sort(missing.begin(), missing.end());
    return missing;
}

std::vector<int> framesOnDiskOrThrow(const SequencePattern& p, const char* what) {
    std::vector<int> onDisk = findFramesOnDisk(p);
    if (onDisk.empty())
        throw CliError(std::string("no ") + what + " frames found for " + p.text +
                       " (looked for files like " + framePath(p, 1) + ")");
    return onDisk;
}

std::string sameFileKey(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.string();
}

// The plate frames to render and the frame at time 0.
struct PlateFrames {
    std::vector<int> frames;
    int startFrame = 1;
    bool stillTime = false;  // a single image rendered once at --time
    bool numbered = false;     // a single image named as a frame of a sequence ...
    std::string sequenceText;  // ... of this one
};

PlateFrames choosePlateFrames(const RenderOptions& o, const SequencePattern& plate) {
    PlateFrames pf;
    if (plate.isSequence) {
        if (o.time) throw UsageError("--time is for a single-image plate; use --frames for a sequence");
        const std::vector<int> onDisk = framesOnDiskOrThrow(plate, "plate");
        pf.startFrame = o.startFrame.value_or(onDisk.front());
        if (o.frames) {
            pf.frames = parseFrameRange(*o.frames);
        } else {
            for (int f = onDisk.front(); f <= onDisk.back(); ++f) pf.frames.push_back(f);
        }
        const std::vector<int> missing = missingFrames(pf.frames, onDisk);
        if (!missing.empty()) {
            throw CliError("plate " + plate.text + " is missing frame" + (missing.size() > 1 ? "s " : " ") +
                           describeFrames(missing) + " (on disk: " + describeFrames(onDisk) +
                           "; choose frames that exist with --frames)");
        }
        return pf;
    }
    // A single image named as a frame of a sequence ("plate.0004.png") is that frame, placed as the
    // whole sequence would place it: its first frame on disk (or --start-frame) at time 0.
    if (!o.frames && !o.time) {
        if (const std::optional<NumberedImage> numbered = numberedImage(plate)) {
            const std::vector<int> onDisk = findFramesOnDisk(numbered->sequence);
            pf.frames = {numbered->frame};
            pf.startFrame = o.startFrame.value_or(onDisk.empty() ? numbered->frame : onDisk.front());
            pf.numbered = true;
            pf.sequenceText = numbered->sequence.text;
            return pf;
        }
    }
    // Any other single image is a still: held over every frame asked for, or shown once at --time.
    if (o.frames) {
        if (o.time) throw UsageError("give --time or --frames for a single-image plate, not both");
        pf.frames = parseFrameRange(*o.frames);
        pf.startFrame = o.startFrame.value_or(*std::min_element(pf.frames.begin(), pf.frames.end()));
    } else {
        pf.startFrame = o.startFrame.value_or(1);
        pf.frames = {pf.startFrame};
        pf.stillTime = true;
    }
    return pf;
}

}  // namespace

RenderPlan planRender(const RenderOptions& o) {
    RenderPlan plan;
    plan.timebase = o.fps.value_or(timebaseForFps(kDefaultFramesPerSecond));
    const SequencePattern plate = parseSequencePattern(o.plate);
    const SequencePattern out = parseSequencePattern(o.out);
    const PlateFrames pf = choosePlateFrames(o, plate);
    plan.startFrame = pf.startFrame;
    if (pf.numbered) plan.frameFromName = pf.frames.front();

    for (int f : pf.frames) {
        FrameJob job;
        job.frame = f;
        job.platePath = framePath(plate, f);
        job.compFrame = pf.stillTime ? compFrameOfSeconds(plan.timebase, o.time.value_or(0.0))
                                     : compFrameOfPlateFrame(plan.timebase, f, pf.startFrame);
        job.outPath = framePath(out, f);
        plan.jobs.push_back(job);
    }

    if (pf.numbered) {
        const double seconds =
            plan.jobs.front().compFrame * static_cast<double>(plan.timebase.step) / plan.timebase.scale;
        char placed[64];
        std::snprintf(placed, sizeof placed, " at time 0, it renders at %g s", seconds);
        const std::string first = o.startFrame ? "--start-frame " + std::to_string(pf.startFrame)
                                               : "frame " + std::to_string(pf.startFrame) + ", the first of " +
                                                     pf.sequenceText + " on disk,";
        plan.notes.push_back(plate.text + " is plate frame " + std::to_string(pf.frames.front()) + ": with " +
                             first + placed + " (--time holds it as a still instead)");
    }

    // The Rewrap Source is placed like the plate: its lowest frame on disk at time 0.
    if (o.rewrapSource) {
        const SequencePattern source = parseSequencePattern(*o.rewrapSource);
        if (source.isSequence) {
            const std::vector<int> onDisk = framesOnDiskOrThrow(source, "Rewrap Source");
            std::vector<int> wanted;
            for (FrameJob& job : plan.jobs) {
                const int sf = onDisk.front() + job.compFrame;
                job.rewrapPath = framePath(source, sf);
                wanted.push_back(sf);
            }
            const std::vector<int> missing = missingFrames(wanted, onDisk);
            if (!missing.empty())
                throw CliError("Rewrap Source " + source.text + " is missing frame" +
                               (missing.size() > 1 ? "s " : " ") + describeFrames(missing) +
                               " for the plate frames asked for (on disk: " + describeFrames(onDisk) + ")");
        } else {
            probeImage(source.prefix);  // exists and readable
            for (FrameJob& job : plan.jobs) job.rewrapPath = source.prefix;
        }
    }

    // Every plate frame must have the composition's size.
    std::string firstPath;
    for (const FrameJob& job : plan.jobs) {
        const ImageFileInfo info = probeImage(job.platePath);
        if (firstPath.empty()) {
            firstPath = job.platePath;
            plan.width = info.width;
            plan.height = info.height;
            plan.depth = o.bitDepth.value_or(info.depth);
        } else if (info.width != plan.width || info.height != plan.height) {
            throw CliError("plate frames differ in size: " + firstPath + " is " + std::to_string(plan.width) +
                           " x " + std::to_string(plan.height) + ", " + job.platePath + " is " +
                           std::to_string(info.width) + " x " + std::to_string(info.height));
        }
        if (!plate.isSequence) break;
    }

    // Every task of a farm checks the whole shot's inputs the same way, then keeps its own part.
    plan.framesInShot = static_cast<int>(plan.jobs.size());
    if (plan.jobs.size() > 1 && !out.isSequence)
        throw UsageError("--out must be a sequence (e.g. out.####.exr) to hold " +
                         std::to_string(plan.jobs.size()) + " frames");
    // Every input of the shot, so that no task's output can replace another task's input.
    std::set<std::string> inputs;
    for (const FrameJob& job : plan.jobs) {
        inputs.insert(sameFileKey(job.platePath));
        if (!job.rewrapPath.empty()) inputs.insert(sameFileKey(job.rewrapPath));
    }
    if (!o.scene.empty()) inputs.insert(sameFileKey(o.scene));
    if (o.comp) inputs.insert(sameFileKey(*o.comp));
    if (o.chunk) {
        const auto [first, last] = chunkBounds(plan.jobs.size(), *o.chunk);
        plan.jobs = std::vector<FrameJob>(plan.jobs.begin() + static_cast<std::ptrdiff_t>(first),
                                          plan.jobs.begin() + static_cast<std::ptrdiff_t>(last));
        if (plan.jobs.empty()) return plan;
    }

    // Outputs: one name per frame, in a folder that exists or can be made, in a format we can write, never an input,
    // and not replacing anything without --overwrite.
    std::vector<int> existing;
    for (const FrameJob& job : plan.jobs) {
        if (inputs.count(sameFileKey(job.outPath)))
            throw CliError("output " + job.outPath + " is also an input");
        std::error_code ec;
        if (fs::exists(job.outPath, ec)) {
            if (fs::is_directory(job.outPath, ec)) throw CliError("output " + job.outPath + " is a folder");
            existing.push_back(job.frame);
        }
    }
    // A missing output folder is made when rendering starts; here only what would stop that.
    const fs::path folder = fs::path(plan.jobs.front().outPath).parent_path();
    std::error_code ec;
    for (fs::path above = folder; !above.empty(); above = above.parent_path()) {
        if (fs::exists(above, ec)) {
            if (!fs::is_directory(above, ec))
                throw CliError("output folder " + folder.string() + " cannot be made: " + above.string() +
                               " is a file");
            break;
        }
        if (above == above.parent_path()) break;
    }
    const OutputFormat format = checkWritableFormat(plan.jobs.front().outPath);
    if (!format.keepsAlpha)
        plan.notes.push_back("warning: " + fs::path(plan.jobs.front().outPath).extension().string() +
                             " files hold no alpha, so transparent pixels (unseen texels, everything off "
                             "the mesh) are written black; write .exr, .png or .tif to keep alpha");
    if (o.skipExisting) {
        std::sort(existing.begin(), existing.end());
        plan.skipped = existing;
        std::erase_if(plan.jobs, [&](const FrameJob& job) {
            return std::binary_search(existing.begin(), existing.end(), job.frame);
        });
    } else if (!existing.empty() && !o.overwrite) {
        std::sort(existing.begin(), existing.end());
        const std::string what = out.isSequence
                                     ? out.text + " already has frame" + (existing.size() > 1 ? "s " : " ") +
                                           describeFrames(existing)
                                     : plan.jobs.front().outPath + " already exists";
        throw CliError("output " + what + " (use --overwrite to replace)");
    }
    return plan;
}

void createOutputFolder(const RenderPlan& plan) {
    if (plan.jobs.empty()) return;
    const fs::path folder = fs::path(plan.jobs.front().outPath).parent_path();
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return;
    fs::create_directories(folder, ec);
    // Another task of the same shot may have made it meanwhile: only a folder that is still
    // missing is an error.
    std::error_code again;
    if (!fs::is_directory(folder, again))
        throw CliError("cannot make the output folder " + folder.string() + ": " +
                       (ec ? ec.message() : std::string("it is not a folder")));
}

}  // namespace cli
