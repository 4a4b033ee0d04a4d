/*
 * Runs the effect's UPDATE_PARAMS_UI and USER_CHANGED_PARAM handlers through a simulated host and
 * checks their outputs: which controls are disabled, which out flags are set, and the sequence
 * data saved afterwards. Update-params-UI enables controls by source kind and mode and records the
 * input type. It also keeps a snapshot of the native layer's transform and forces a rerender when
 * the layer moves past a threshold. User-changed-param stores the mesh list of a new Alembic
 * source, and a mode change empties the catalogue cache and resets the snapshot. The helpers map
 * internal parameter ids to host indices and decode the saved sequence bytes into a SequenceData.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/user_changed_param.h"
#include "params/controls.h"
#include "params/sequence_data.h"
#include "platform/pf_errors.h"
#include "platform/pf_flags.h"
#include "scene/alembic/geometry_catalogue_cache.h"
#include "scene/source_detection.h"
#include "support/host_scene.h"

namespace {

using namespace hostsim;

// The handlers and the simulated host are addressed by host index, so every internal id goes
// through InternalToHostParamIndex first.
constexpr int kMode = InternalToHostParamIndex(PARAM_MODE);
constexpr int kSource = InternalToHostParamIndex(PARAM_3D_SOURCE);
constexpr int kRewrapSource = InternalToHostParamIndex(PARAM_UV_SOURCE_LAYER);
constexpr int kStyle = InternalToHostParamIndex(PARAM_RENDERER_STYLE);
constexpr int kGeometry = InternalToHostParamIndex(PARAM_GEOMETRY_INDEX);
constexpr int kOverride = InternalToHostParamIndex(PARAM_FRAME_RATE_OVERRIDE);
constexpr int kRate = InternalToHostParamIndex(PARAM_FRAME_RATE);
constexpr int kUvScaleX = InternalToHostParamIndex(PARAM_UV_SCALE_X);
constexpr int kUvScaleY = InternalToHostParamIndex(PARAM_UV_SCALE_Y);
constexpr int kCulling[] = {InternalToHostParamIndex(PARAM_MAX_RENDER_DISTANCE),
                            InternalToHostParamIndex(PARAM_EXTREME_COORD_THRESHOLD),
                            InternalToHostParamIndex(PARAM_FAR_GEOMETRY_THRESHOLD)};

// The saved bytes must be exactly one SequenceData. They are copied into a fresh record so its
// fields can be read directly.
SequenceData record(const EffectInstance& effect) {
    const std::vector<uint8_t> bytes = effect.savedSequence();
    SequenceData r;
    EXPECT_EQ(bytes.size(), sizeof r);
    std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// Only these eight controls are inspected. The UV scale controls are checked separately through
// their update counts.
std::set<int> disabledControls(const EffectInstance& effect) {
    std::set<int> disabled;
    for (int host :
         {kRewrapSource, kStyle, kGeometry, kOverride, kRate, kCulling[0], kCulling[1], kCulling[2]})
        if (effect.uiFlags(host) & PF_PUI_DISABLED) disabled.insert(host);
    return disabled;
}

enum class Source { None, Native, Alembic };

TEST(UpdateParamsUI, EnablesControlsBySourceAndMode) {
    const std::set<int> alembicOnly = {kStyle,      kGeometry,   kOverride,  kRate,
                                       kCulling[0], kCulling[1], kCulling[2]};
    std::set<int> all = alembicOnly;
    all.insert(kRewrapSource);
    struct Case {
        Source source;
        int mode;
        bool overrideOn;
        std::set<int> disabled;
    };
    // With no source, every listed control is disabled. A native source enables only the rewrap
    // source layer, and only in rewrap mode. An Alembic source enables its own controls, though
    // Frame Rate stays disabled unless the override is on, and the rewrap source is disabled in
    // unwrap mode.
    const Case cases[] = {
        {Source::None, MODE_UNWRAP, false, all},
        {Source::None, MODE_REWRAP, true, all},
        {Source::Native, MODE_UNWRAP, true, all},
        {Source::Native, MODE_REWRAP, true, alembicOnly},
        {Source::Alembic, MODE_UNWRAP, false, {kRewrapSource, kRate}},
        {Source::Alembic, MODE_REWRAP, false, {kRate}},
        {Source::Alembic, MODE_REWRAP, true, {}},
    };
    for (const Case& c : cases) {
        HostScene scene;
        // Native uses the scene's solid, Alembic a footage layer named like an .abc file, and None
        // clears the layer parameter.
        const Layer* source = c.source == Source::Native    ? scene.solid
                              : c.source == Source::Alembic ? &scene.addFootageLayer("/shots/scene.abc")
                                                            : nullptr;
        scene.effect->setLayer(kSource, source);
        scene.effect->setValue(kMode, c.mode);
        scene.effect->setValue(kOverride, c.overrideOn ? 1 : 0);
        SCOPED_TRACE("source " + std::to_string(int(c.source)) + " mode " + std::to_string(c.mode));

        EXPECT_EQ(scene.host->updateParamsUI(*scene.effect), PF_Err_NONE);
        EXPECT_EQ(disabledControls(*scene.effect), c.disabled);
        EXPECT_EQ(scene.effect->uiUpdates(kUvScaleX) + scene.effect->uiUpdates(kUvScaleY),
                  0);  // UV scales left alone
        EXPECT_TRUE(scene.host->lastCommand().outFlags & PF_OutFlag_REFRESH_UI);
        EXPECT_TRUE(scene.host->lastCommand().balanced());
        const InputType expected = c.source == Source::Native    ? InputType::Native
                                   : c.source == Source::Alembic ? InputType::Alembic
                                                                 : InputType::None;
        // The input type is stored as its int32 value, so the expected enum is converted the same
        // way.
        EXPECT_EQ(record(*scene.effect).cachedInputType, static_cast<int32_t>(expected));
    }
}

TEST(UpdateParamsUI, AFailingCheckoutStopsTheUpdatesAndIsReturned) {
    HostScene scene;
    scene.effect->setLayer(kSource, scene.solid);
    // Checking out the geometry control fails. Style was updated once before that point, while
    // Override and the rewrap source come after it and are never touched. The error is returned,
    // but the command is still balanced.
    scene.host->setCheckoutFailure(kGeometry, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(scene.host->updateParamsUI(*scene.effect), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(scene.effect->uiUpdates(kStyle), 1);
    EXPECT_EQ(scene.effect->uiUpdates(kOverride), 0);
    EXPECT_EQ(scene.effect->uiUpdates(kRewrapSource), 0);
    EXPECT_TRUE(scene.host->lastCommand().balanced());
}

TEST(UpdateParamsUI, ForcesARenderWhenTheNativeLayerMovesMoreThanTheThreshold) {
    HostScene scene;
    Layer& solid = *scene.solid;
    solid.position.set(Vec3{0, 0, 0});
    scene.effect->setLayer(kSource, &solid);
    // Runs one update at the given frame and reports whether it asked for a forced rerender.
    auto forced = [&](A_long frame) {
        EXPECT_EQ(scene.host->updateParamsUI(*scene.effect, frame), PF_Err_NONE);
        EXPECT_TRUE(scene.host->lastCommand().balanced());
        return (scene.host->lastCommand().outFlags & PF_OutFlag_FORCE_RERENDER) != 0;
    };

    EXPECT_FALSE(forced(0));  // a fresh record sees a layer at 100 % and the origin as unmoved
    solid.position.set(Vec3{0.005, 0, 0});
    // A move of 0.005 stays under the threshold and 0.02 goes over it, so the threshold lies
    // between them.
    EXPECT_FALSE(forced(1));
    solid.position.set(Vec3{0.02, 0, 0});
    solid.scale.set(Vec3{100, 100, 100});
    EXPECT_TRUE(forced(5));
    // The forcing update stores the new position, scale and frame as the next snapshot.
    SequenceData r = record(*scene.effect);
    EXPECT_FLOAT_EQ(r.layerPosition[0], 0.02f);
    EXPECT_FLOAT_EQ(r.layerScale[1], 100.0f);
    EXPECT_EQ(r.snapshotTime, 5);
    EXPECT_FALSE(forced(6));  // measured against the new snapshot

    solid.rotationY.set(45);
    EXPECT_TRUE(forced(7));
    // Rotation is stored in radians: 45° is 45 · π / 180 ≈ 0.785.
    EXPECT_FLOAT_EQ(record(*scene.effect).layerRotation[1], 45 * 3.14159f / 180);
    EXPECT_EQ(scene.host->outstandingSuiteObjects(), 0);
}

TEST(UserChangedParam, StoresTheMeshesOfANewAlembicSource) {
    const std::string file = corpusArchive("houdini_cubes_normals.abc");
    // The test is skipped when the shared archive cannot be found, since it needs a real Alembic
    // file.
    if (file.empty()) GTEST_SKIP() << "the shared Alembic corpus is not beside the checkout";
    HostScene scene;
    scene.effect->setLayer(kSource, &scene.addFootageLayer(file));
    EXPECT_EQ(scene.host->userChangedParam(*scene.effect, kSource), PF_Err_NONE);
    // A new Alembic source asks for both a UI refresh and a rerender.
    EXPECT_EQ(scene.host->lastCommand().outFlags & (PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER),
              PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER);
    const SequenceData stored = record(*scene.effect);
    // The archive holds three geometries, and the first path becomes the selection.
    ASSERT_EQ(stored.geometryCount, 3);
    EXPECT_STRNE(stored.geometries[0].path, "");
    EXPECT_STREQ(stored.selectedGeometry, stored.geometries[0].path);

    // A layer that is not an Alembic file leaves the list as it was.
    scene.effect->setLayer(kSource, scene.solid);
    EXPECT_EQ(scene.host->userChangedParam(*scene.effect, kSource), PF_Err_NONE);
    const SequenceData after = record(*scene.effect);
    // The record must stay byte for byte the same as after the Alembic read.
    EXPECT_EQ(std::memcmp(&after, &stored, sizeof stored), 0);
    EXPECT_TRUE(scene.host->allCommandsBalanced());
    EXPECT_EQ(scene.host->outstandingSuiteObjects(), 0);
}

TEST(UserChangedParam, ModeEmptiesTheCatalogueAndResetsTheSnapshot) {
    HostScene scene;
    scene.solid->position.set(Vec3{10, 20, 30});
    scene.effect->setLayer(kSource, scene.solid);
    // The update at frame 3 stores the solid's position (10, 20, 30) in the snapshot.
    scene.host->updateParamsUI(*scene.effect, 3);  // records a move
    ASSERT_FLOAT_EQ(record(*scene.effect).layerPosition[2], 30.0f);
    const std::string file = corpusArchive("houdini_cubes_normals.abc");
    // The cache is filled only when the archive exists, so the reset checks below still run
    // without it.
    if (!file.empty()) {
        ASSERT_GT(GeometryCatalogueCache_Refresh(file.c_str()), 0);
    }

    EXPECT_EQ(scene.host->userChangedParam(*scene.effect, kMode), PF_Err_NONE);
    // The mode change empties the shared catalogue cache, leaving no entries and an empty path.
    EXPECT_EQ(GeometryCatalogueCache_Snapshot().entryCount, 0);
    EXPECT_STREQ(GeometryCatalogueCache_Snapshot().path, "");
    const SequenceData r = record(*scene.effect);
    // The snapshot returns to a fresh record's state: origin, 100 % scale and time 0.
    EXPECT_FLOAT_EQ(r.layerPosition[2], 0.0f);
    EXPECT_FLOAT_EQ(r.layerScale[0], 100.0f);
    EXPECT_EQ(r.snapshotTime, 0);
}

TEST(UserChangedParam, AnyChangeRefreshesAndRerenders) {
    HostScene scene;
    // Frame Rate stands for a control with no handler of its own, and Style and Geometry for ones
    // the handler treats specially. All three must give exactly refresh plus rerender.
    for (int host : {kRate, kStyle, kGeometry}) {  // unsupervised Frame Rate, supervised ones
        EXPECT_EQ(scene.host->userChangedParam(*scene.effect, host), PF_Err_NONE);
        EXPECT_EQ(scene.host->lastCommand().outFlags, PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER);
        EXPECT_TRUE(scene.host->lastCommand().balanced());
    }
    scene.host->call(scene.effect, PF_Cmd_USER_CHANGED_PARAM, 0, [](PF_InData& in, PF_OutData& out) {
        // With a null parameter array the handler still succeeds and sets the same two flags.
        EXPECT_EQ(HandleUserChangedParam(&in, &out, nullptr), PF_Err_NONE);
        EXPECT_EQ(out.out_flags, PF_OutFlag_REFRESH_UI | PF_OutFlag_FORCE_RERENDER);
        return PF_Err_NONE;
    });
}

}  // namespace
