// libFuzzer target over the effect's entry point, driven through the simulated host as a host drives
// it: a composition and layers of random sizes (0, 1, odd, very wide or tall), every pixel depth,
// every parameter at a random value (popups past their ends, NaN and huge sliders, any layer as 3D
// or Rewrap Source), and a frame requested at a random time, scale and rectangle through the smart or
// the plain render command. Besides crashes and sanitizer reports, a command that leaves a parameter
// or suite checked out, or a host object unreleased, is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "host/effect_main.h"
#include "hostsim/host.h"
#include "hostsim/project.h"
#include "support/effect_composition.h"

namespace {

int anySide(FuzzedDataProvider& in) {
    // Mostly small; sometimes a very long side (the other side then stays small).
    static const int kSides[] = {0, 1, 2, 3, 7, 33, 64, 5000};
    return in.ConsumeBool() ? in.PickValueInArray(kSides) : in.ConsumeIntegralInRange<int>(1, 48);
}

double anyValue(FuzzedDataProvider& in) {
    static const double kSpecial[] = {0.0,
                                      1.0,
                                      -1.0,
                                      0.5,
                                      24.0,
                                      1e-9,
                                      1e9,
                                      -1e9,
                                      1e300,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN()};
    return in.ConsumeBool() ? in.PickValueInArray(kSpecial) : in.ConsumeFloatingPoint<double>();
}

PF_RationalScale anyScale(FuzzedDataProvider& in) {
    static const PF_RationalScale kScales[] = {{1, 1}, {1, 2}, {1, 3}, {2, 5}, {1, 16}};
    return in.PickValueInArray(kScales);
}

PF_Err effectEntry(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output, void* extra) {
    return effect::EffectMain(cmd, in_data, out_data, params, output, extra);
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    hostsim::Project project;
    hostsim::Composition& comp = project.addComposition("fuzz", anySide(in), anySide(in), 24, 1);
    hostsim::Item& plateItem = project.addFootage("/footage/plate.exr", anySide(in), anySide(in));
    hostsim::Layer& plate = project.addLayer(comp, plateItem);
    hostsim::Item& sceneItem =
        project.addFootage(testing_support::shotArchivePath(), anySide(in), anySide(in));
    hostsim::Layer& scene = project.addLayer(comp, sceneItem);
    hostsim::Item& textureItem = project.addFootage("/footage/texture.exr", anySide(in), anySide(in));
    hostsim::Layer& texture = project.addLayer(comp, textureItem);
    hostsim::Item& solidItem = project.addSolid("solid", anySide(in), anySide(in), {1, 0.5f, 0.25f, 0.75f});
    hostsim::Layer& solid = project.addLayer(comp, solidItem);
    if (in.ConsumeBool()) project.addCamera(comp, anyValue(in));
    const hostsim::Layer* const choices[] = {nullptr, &plate, &scene, &texture, &solid};

    hostsim::Host host(project, effectEntry);
    host.setBitDepth(in.PickValueInArray({8, 16, 32}));
    host.globalSetup();
    host.paramsSetup();
    hostsim::EffectInstance& effect = host.applyEffect(plate);
    for (size_t i = 1; i < host.params().size(); ++i) {
        const PF_ParamDef& def = host.params()[i];
        const int index = static_cast<int>(i);
        switch (def.param_type) {
            case PF_Param_LAYER:
                effect.setLayer(index, in.PickValueInArray(choices));
                break;
            case PF_Param_POPUP:
                effect.setValue(index, in.ConsumeIntegralInRange<int>(-1, def.u.pd.num_choices + 2));
                break;
            case PF_Param_CHECKBOX:
                effect.setValue(index, in.ConsumeIntegralInRange<int>(-1, 2));
                break;
            case PF_Param_FLOAT_SLIDER:
                if (in.ConsumeBool()) effect.setValueKey(index, anyValue(in), anyValue(in));
                effect.setValueKey(index, anyValue(in), anyValue(in));
                break;
            default:
                break;
        }
    }
    // Interface commands run too: they read the same values.
    host.userChangedParam(effect, in.ConsumeIntegralInRange<int>(0, static_cast<int>(host.params().size())));
    host.updateParamsUI(effect);

    hostsim::FrameRequest request;
    request.frame = in.ConsumeIntegralInRange<A_long>(-48, 480);
    request.downsampleX = anyScale(in);
    request.downsampleY = anyScale(in);
    if (in.ConsumeBool()) {
        request.requestRect = {
            in.ConsumeIntegralInRange<A_long>(-64, 64), in.ConsumeIntegralInRange<A_long>(-64, 64),
            in.ConsumeIntegralInRange<A_long>(-64, 128), in.ConsumeIntegralInRange<A_long>(-64, 128)};
    }
    request.preEffectSourceOriginX = in.ConsumeIntegralInRange<A_long>(-100, 100);
    request.preEffectSourceOriginY = in.ConsumeIntegralInRange<A_long>(-100, 100);
    request.cancelAfterPreRender = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    if (in.ConsumeBool()) {
        host.renderPlain(effect, request);
    } else {
        const hostsim::FrameResult frame = host.renderFrame(effect, request);
        check(!frame.preRenderDataSet || frame.preRenderDataDeletions == 1);
    }
    check(host.allCommandsBalanced());
    host.sequenceSetdown(effect);
    host.globalSetdown();
    check(host.outstandingHandles() == 0 && host.outstandingSuiteObjects() == 0);
    return 0;
}
