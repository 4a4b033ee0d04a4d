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

// Checks the 3D Source out as the handlers do and classifies it. With `lookupFails`, the host refuses
// the first call of each classification, so the chosen layer cannot be named.
Detection detect(HostScene& scene, size_t bufferSize = 2048, bool lookupFails = false) {
    Detection d;
    hostsim::CallbackFailures& failures = scene.host->callbackFailures();
    const auto failNextLookup = [&] {
        if (lookupFails) failures.failCall(0, PF_Err_BAD_CALLBACK_PARAM);
    };
    scene.host->call(scene.effect, PF_Cmd_UPDATE_PARAMS_UI, 0, [&](PF_InData& in, PF_OutData&) {
        PF_ParamDef source;
        PF_Err err =
            in.inter.checkout_param(in.effect_ref, kSourceIndex, 0, in.time_step, in.time_scale, &source);
        if (err) return err;
        failNextLookup();
        d.type = DetectInputType(&in, &source.u.ld, kSourceIndex);
        std::string buffer(bufferSize, '\0');
        failNextLookup();
        d.found = GetLayerSourcePath(&in, &source.u.ld, kSourceIndex, buffer.data(), bufferSize);
        failures.failCall(-1, PF_Err_NONE);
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
        // A solid chosen is the mesh itself. It once counted as Alembic whenever a file was anywhere in
        // the composition, and the file's mesh was drawn in its place.
        {"/shots/scene.abc", false, InputType::Native},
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

// The chosen layer decides where it can; other footage (projects saved with the plate as 3D Source)
// and a layer the host cannot name still find the composition's first Alembic file.
TEST(GetLayerSourcePath, TheChosenLayerDecidesAndOtherFootageFindsTheCompositionsFile) {
    struct Case {
        const char* name;
        int chosen;  // 0 the upper Alembic layer, 1 the lower one, 2 the plate, 3 the solid
        bool lookupFails;
        InputType type;
        const char* path;  // null when none is found
    };
    const Case cases[] = {
        {"upper file", 0, false, InputType::Alembic, "/shots/first.abc"},
        {"lower file: its own", 1, false, InputType::Alembic, "/shots/second.abc"},
        {"plate", 2, false, InputType::Alembic, "/shots/first.abc"},
        {"solid", 3, false, InputType::Native, nullptr},
        {"solid the host cannot name", 3, true, InputType::Alembic, "/shots/first.abc"},
        {"lower file the host cannot name", 1, true, InputType::Alembic, "/shots/first.abc"},
    };
    for (const Case& c : cases) {
        HostScene scene;
        const Layer* layers[] = {&scene.addFootageLayer("/shots/first.abc"),
                                 &scene.addFootageLayer("/shots/second.abc"), scene.plate, scene.solid};
        scene.effect->setLayer(kSourceIndex, layers[c.chosen]);
        const Detection d = detect(scene, 2048, c.lookupFails);
        EXPECT_EQ(d.type, c.type) << c.name;
        EXPECT_EQ(d.found, c.path != nullptr) << c.name;
        EXPECT_EQ(d.path, c.path ? c.path : "") << c.name;
        EXPECT_TRUE(scene.host->allCommandsBalanced()) << c.name;
        EXPECT_EQ(scene.host->outstandingSuiteObjects(), 0) << c.name;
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
        EXPECT_EQ(DetectInputType(&in, &layer, kSourceIndex), InputType::Unsupported);
        EXPECT_EQ(DetectInputType(&in, nullptr, kSourceIndex), InputType::None);
        char buffer[16];
        EXPECT_FALSE(GetLayerSourcePath(&in, &layer, kSourceIndex, nullptr, 16));
        EXPECT_FALSE(GetLayerSourcePath(nullptr, &layer, kSourceIndex, buffer, sizeof buffer));
        return PF_Err_NONE;
    });
}

}  // namespace
