#include <gtest/gtest.h>

#include <string>

#include "platform/pf_errors.h"
#include "scene/source_detection.h"
#include "support/host_scene.h"

namespace {

using namespace hostsim;

constexpr int kSourceIndex = 2;

struct Detection {
    InputType type = InputType::None;
    bool found = false;
    std::string path;
};

// Checks the 3D Source out as the handlers do and classifies it.
Detection detect(HostScene& scene, size_t bufferSize = 2048) {
    Detection d;
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_InData& in, PF_OutData&) {
        PF_ParamDef source;
        PF_Err err =
            in.inter.checkout_param(in.effect_ref, kSourceIndex, 0, in.time_step, in.time_scale, &source);
        if (err) return err;
        d.type = DetectInputType(&in, &source.u.ld);
        std::string buffer(bufferSize, '\0');
        d.found = GetLayerSourcePath(&in, &source.u.ld, buffer.data(), bufferSize);
        if (d.found) d.path = buffer.c_str();
        return in.inter.checkin_param(in.effect_ref, &source);
    });
    return d;
}

TEST(DetectInputType, ClassifiesTheChosenLayer) {
    struct Case {
        const char* footagePath;  // an extra footage layer in the composition, or null
        bool chooseIt;            // choose that layer (else the solid) as 3D Source
        InputType expected;
    };
    const Case cases[] = {
        {nullptr, true, InputType::None},  // no layer chosen
        {nullptr, false, InputType::Native},
        {"/shots/scene.abc", true, InputType::Alembic},
        {"/shots/SCENE.ABC", true, InputType::Alembic},
        {"/shots/scene.abc.mov", true, InputType::Native},
        {"/shots/scene.abc", false, InputType::Alembic},  // any layer, once the file is in the composition
        {"/shots/abc", true, InputType::Native},
    };
    for (const Case& c : cases) {
        HostScene scene;
        const Layer* footage = c.footagePath ? &scene.addFootageLayer(c.footagePath) : nullptr;
        scene.effect->setLayer(kSourceIndex, c.chooseIt ? footage : scene.solid);
        const Detection d = detect(scene);
        EXPECT_EQ(d.type, c.expected) << (c.footagePath ? c.footagePath : "(no footage)");
        EXPECT_TRUE(scene.host->allCommandsBalanced());
        EXPECT_EQ(scene.host->outstandingSuiteObjects(), 0);
    }
}

TEST(GetLayerSourcePath, ReturnsTheUpperAlembicLayerWhicheverLayerIsChosen) {
    HostScene scene;
    Layer& upper = scene.addFootageLayer("/shots/first.abc");
    Layer& lower = scene.addFootageLayer("/shots/second.abc");
    for (const Layer* chosen : {&upper, &lower}) {
        scene.effect->setLayer(kSourceIndex, chosen);
        const Detection d = detect(scene);
        EXPECT_TRUE(d.found);
        EXPECT_EQ(d.path, "/shots/first.abc");
    }
}

TEST(GetLayerSourcePath, ConvertsTheHostsUtf16PathAndRefusesToCutIt) {
    HostScene scene;
    const std::string path = "/shots/sc\xC3\xA8ne_\xE6\x96\x87.abc";  // scène_文.abc
    scene.effect->setLayer(kSourceIndex, &scene.addFootageLayer(path));
    EXPECT_EQ(detect(scene).path, path);
    const Detection tooSmall = detect(scene, path.size());  // no room for the terminator
    EXPECT_FALSE(tooSmall.found);
    EXPECT_EQ(tooSmall.type, InputType::Alembic);
}

TEST(DetectInputType, APositiveSizeIsNeededForANativeLayer) {
    HostScene scene;
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_InData& in, PF_OutData&) {
        uint8_t pixel[4] = {};
        PF_LayerDef layer;
        layer.data = pixel;
        layer.width = 0;
        layer.height = 1;
        EXPECT_EQ(DetectInputType(&in, &layer), InputType::Unsupported);
        EXPECT_EQ(DetectInputType(&in, nullptr), InputType::None);
        char buffer[16];
        EXPECT_FALSE(GetLayerSourcePath(&in, &layer, nullptr, 16));
        EXPECT_FALSE(GetLayerSourcePath(nullptr, &layer, buffer, sizeof buffer));
        return PF_Err_NONE;
    });
}

}  // namespace
