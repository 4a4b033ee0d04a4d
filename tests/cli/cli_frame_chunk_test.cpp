// A shot split into parts for a job array, and a render that skips the frames already written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "drapeon/cli_error.h"
#include "drapeon/image_io/image_file.h"
#include "drapeon/sequence/frame_chunk.h"
#include "drapeon/sequence/render_plan.h"
#include "drapeon/sequence/sequence_pattern.h"
#include "support/temp_folder.h"

namespace cli {
namespace {

// Only "i/n" with 0 <= i < n is accepted, with n below 2000000. Signs, extra parts, empty sides
// and a leading space are refused.
TEST(FrameChunk, ReadsIOfNAndRefusesTheRest) {
    const FrameChunk c = parseFrameChunk("--chunk", "3/8");
    EXPECT_EQ(c.index, 3);
    EXPECT_EQ(c.count, 8);
    EXPECT_EQ(parseFrameChunk("--chunk", "0/1").count, 1);
    for (const char* bad :
         {"", "3", "8/8", "9/8", "-1/4", "1/0", "1/-4", "a/4", "1/4/5", "1/", "/4", " 1/4", "1/2000000"})
        EXPECT_THROW(parseFrameChunk("--chunk", bad), UsageError) << bad;
}

TEST(FrameChunk, PartsCoverEveryFrameOnceInOrderAndNearlyEqually) {
    for (size_t total : {0u, 1u, 3u, 4u, 10u, 97u, 1000000u}) {
        for (int count : {1, 2, 3, 4, 7, 16, 1000}) {
            // The loop walks the parts in order. Each must start where the previous one ended, and
            // the last must end at total. Part sizes may differ by at most one, which also holds
            // when count exceeds total and some parts are empty.
            size_t next = 0, smallest = total, largest = 0;
            for (int i = 0; i < count; ++i) {
                const auto [first, last] = chunkBounds(total, {i, count});
                ASSERT_EQ(first, next) << total << " " << i << "/" << count;
                ASSERT_LE(first, last);
                smallest = std::min(smallest, last - first);
                largest = std::max(largest, last - first);
                next = last;
            }
            EXPECT_EQ(next, total) << total << " / " << count;
            EXPECT_LE(largest - smallest, 1u) << total << " / " << count;
        }
    }
}

struct Shot {
    clitest::TempFolder dir;
    RenderOptions options;
    Shot() {
        std::ofstream(dir / "scene.abc") << "x";
        // Plate frames 1 to 10 are written as a 4 x 2, 8-bit image.
        hostsim::Image image = newImage(4, 2, BitDepth::k8);
        for (int f = 1; f <= 10; ++f)
            writeImage(framePath(parseSequencePattern(dir / "plate.####.png"), f), image);
        options.scene = dir / "scene.abc";
        options.plate = dir / "plate.####.png";
        options.out = dir / "out.####.png";
    }
};

TEST(FrameChunk, EachPartKeepsItsFramesAtTheirTimesInTheWholeShot) {
    Shot shot;
    const RenderPlan whole = planRender(shot.options);
    std::vector<FrameJob> joined;
    for (int i = 0; i < 3; ++i) {
        // Joining parts 0, 1 and 2 of 3 must give the whole plan's jobs in the same order. Each
        // part still reports all 10 frames in the shot.
        shot.options.chunk = FrameChunk{i, 3};
        const RenderPlan part = planRender(shot.options);
        EXPECT_EQ(part.framesInShot, 10);
        joined.insert(joined.end(), part.jobs.begin(), part.jobs.end());
    }
    ASSERT_EQ(joined.size(), whole.jobs.size());
    for (size_t i = 0; i < joined.size(); ++i) {
        EXPECT_EQ(joined[i].frame, whole.jobs[i].frame);
        EXPECT_EQ(joined[i].compFrame, whole.jobs[i].compFrame);
        EXPECT_EQ(joined[i].outPath, whole.jobs[i].outPath);
    }
    // More parts than frames: the extra parts are empty, not an error.
    shot.options.chunk = FrameChunk{0, 12};
    EXPECT_TRUE(planRender(shot.options).jobs.empty());
}

TEST(FrameChunk, SkipExistingLeavesOutFramesWhoseOutputIsThere) {
    Shot shot;
    // Outputs for frames 2, 3 and 9 already exist.
    for (int f : {2, 3, 9}) std::ofstream(framePath(parseSequencePattern(shot.options.out), f)) << "done";
    EXPECT_THROW(planRender(shot.options), CliError);  // without it, existing outputs are in the way

    shot.options.skipExisting = true;
    const RenderPlan plan = planRender(shot.options);
    EXPECT_EQ(plan.skipped, (std::vector<int>{2, 3, 9}));
    std::vector<int> frames;
    for (const FrameJob& job : plan.jobs) frames.push_back(job.frame);
    EXPECT_EQ(frames, (std::vector<int>{1, 4, 5, 6, 7, 8, 10}));
    // Frame 4 keeps compFrame 3 instead of moving down into the place of skipped frames 2 and 3.
    EXPECT_EQ(plan.jobs[1].compFrame, 3);  // frame 4 still renders at its own time

    // A part skips only within itself: part 0 of 2 is frames 1-5.
    shot.options.chunk = FrameChunk{0, 2};
    const RenderPlan part = planRender(shot.options);
    EXPECT_EQ(part.skipped, (std::vector<int>{2, 3}));
    EXPECT_EQ(part.jobs.size(), 3u);
}

}  // namespace
}  // namespace cli
