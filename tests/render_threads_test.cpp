// Several effect instances, each on its own Alembic file, rendered on several threads at once: the
// geometry catalogue cache, the archive loader lock and the per-frame state are shared between them.
// The ThreadSanitizer stage of scripts/test runs this beside the single-instance threading tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "params/controls.h"
#include "platform/pf_errors.h"
#include "support/effect_composition.h"

namespace {

using hostsim::FrameRequest;
using hostsim::FrameResult;
using testing_support::EffectComposition;
using testing_support::sameBytes;

std::vector<FrameRequest> framesEvery(int step, int count) {
    std::vector<FrameRequest> requests(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) requests[static_cast<size_t>(i)].frame = i * step;
    return requests;
}

TEST(RenderThreads, InstancesOnTwoFilesRenderTogetherAsTheyDoAlone) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
    // A second archive with the same content under another name: the catalogue cache and the loader
    // see two files alternating.
    const std::filesystem::path copy =
        std::filesystem::path(testing_support::shotArchivePath()).replace_filename("shot_copy.abc");
    std::filesystem::copy_file(testing_support::shotArchivePath(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    hostsim::Item& copyItem =
        shot.project.addFootage(copy.string(), EffectComposition::kWidth, EffectComposition::kHeight);
    hostsim::Layer& copyScene = shot.project.addLayer(*shot.comp, copyItem);
    hostsim::Layer& secondPlate = shot.project.addLayer(*shot.comp, *shot.plate->source);
    hostsim::EffectInstance& second = shot.host->applyEffect(secondPlate);
    second.setLayer(InternalToHostParamIndex(PARAM_3D_SOURCE), &copyScene);
    second.setValue(InternalToHostParamIndex(PARAM_RENDERER_STYLE), STYLE_WIREFRAME);

    const std::vector<FrameRequest> requests = framesEvery(12, 6);
    const std::vector<FrameResult> aloneA = shot.host->renderFrames(*shot.effect, requests, 1);
    const std::vector<FrameResult> aloneB = shot.host->renderFrames(second, requests, 1);

    std::vector<FrameResult> togetherA, togetherB;
    std::thread a([&] { togetherA = shot.host->renderFrames(*shot.effect, requests, 2); });
    std::thread b([&] { togetherB = shot.host->renderFrames(second, requests, 2); });
    a.join();
    b.join();

    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(togetherA[i].renderResult, PF_Err_NONE);
        EXPECT_EQ(togetherB[i].renderResult, PF_Err_NONE);
        EXPECT_TRUE(sameBytes(aloneA[i].output, togetherA[i].output)) << "first instance, frame " << i;
        EXPECT_TRUE(sameBytes(aloneB[i].output, togetherB[i].output)) << "second instance, frame " << i;
    }
    EXPECT_FALSE(sameBytes(aloneA[0].output, aloneB[0].output));  // the two looks really differ
    EXPECT_TRUE(shot.host->allCommandsBalanced());
    shot.host->sequenceSetdown(second);
    std::filesystem::remove(copy);
}

}  // namespace
