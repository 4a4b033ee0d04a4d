// The effect rendered end to end: the simulated host loads the library, builds a composition with a
// plate, an Alembic footage layer and a texture, and sends the commands a host sends for each frame.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "cpu/message_text.h"
#include "params/controls.h"
#include "platform/pf_errors.h"
#include "support/effect_composition.h"

namespace {

using hostsim::FrameRequest;
using hostsim::FrameResult;
using hostsim::Image;
using testing_support::EffectComposition;
using testing_support::meanDifference;
using testing_support::sameBytes;

// Every frame here is rendered at the composition's own size; the downsampling test halves these
// values.
constexpr int W = EffectComposition::kWidth;
constexpr int H = EffectComposition::kHeight;

// Pixels of `a` that differ from `b` by more than a tenth in any channel.
int differingPixels(const Image& a, const Image& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const hostsim::Color p = a.pixel(x, y), q = b.pixel(x, y);
            // Channels are compared separately, but a pixel counts only once however many of its
            // channels differ.
            if (std::fabs(p.red - q.red) > 0.1f || std::fabs(p.green - q.green) > 0.1f ||
                std::fabs(p.blue - q.blue) > 0.1f || std::fabs(p.alpha - q.alpha) > 0.1f)
                ++count;
        }
    return count;
}

// Mean absolute colour difference inside the frame, leaving out a margin at the edges.
double meanInteriorDifference(const Image& a, const Image& b, int margin) {
    double sum = 0;
    int n = 0;
    // The margin keeps edge pixels out of the average, and dividing by 3n averages over red, green
    // and blue, leaving alpha out.
    for (int y = margin; y < a.height() - margin; ++y)
        for (int x = margin; x < a.width() - margin; ++x, ++n) {
            const hostsim::Color p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::fabs(p.red - q.red) + std::fabs(p.green - q.green) + std::fabs(p.blue - q.blue);
        }
    return sum / (3.0 * n);
}

// A clean frame passed pre-render and render without error, produced output, freed its pre-render
// data exactly once, and left every host checkout matched by a check-in.
void expectCleanFrame(const EffectComposition& shot, const FrameResult& frame) {
    EXPECT_EQ(frame.preRenderResult, PF_Err_NONE);
    EXPECT_EQ(frame.renderResult, PF_Err_NONE);
    EXPECT_TRUE(frame.rendered);
    EXPECT_EQ(frame.preRenderDataDeletions, 1);
    EXPECT_TRUE(shot.host->allCommandsBalanced());
}

// A mode and style pair with a name, so a failing case says which look broke.
struct Look {
    const char* name;
    int mode, style;
};
const Look kLooks[] = {{"unwrap", MODE_UNWRAP, STYLE_PROJECTION},
                       {"rewrap", MODE_REWRAP, STYLE_PROJECTION},
                       {"wireframe", MODE_UNWRAP, STYLE_WIREFRAME}};

// Builds a new composition on every call so looks and depths never share state; the texture is set
// as rewrap source for every look, and frame 24 is rendered.
FrameResult renderLook(const Look& look, int depth) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY, depth);
    shot.setMode(look.mode);
    shot.setStyle(look.style);
    shot.setRewrapSource(shot.texture);
    FrameResult frame = shot.render(24);
    expectCleanFrame(shot, frame);
    return frame;
}

TEST(EffectRender, EveryLookAgreesAtEveryDepth) {
    const Image plate = testing_support::syntheticPlate(W, H);
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        // The 32-bit frame is the reference; the 8 and 16-bit frames must stay within a mean
        // difference of 0.005 of it.
        const FrameResult reference = renderLook(look, 32);
        ASSERT_EQ(reference.output.width(), W);
        ASSERT_EQ(reference.output.height(), H);
        // Each look changes the frame (the wireframe only along its lines).
        EXPECT_GT(differingPixels(reference.output, plate), 2000);
        for (int depth : {8, 16}) {
            SCOPED_TRACE(depth);
            const FrameResult frame = renderLook(look, depth);
            EXPECT_EQ(frame.output.depth(), depth);
            EXPECT_LT(meanDifference(frame.output, reference.output), 0.005);
        }
    }
}

TEST(EffectRender, RewrapThenUnwrapGivesBackTheTexture) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY, 32);
    shot.setMode(MODE_REWRAP);
    shot.setRewrapSource(shot.texture);
    const FrameResult plate = shot.render(24);
    expectCleanFrame(shot, plate);

    // The rewrapped frame becomes the footage under the effect; unwrapping it must give back the
    // texture wherever the camera saw the grid (here: all of UV space).
    shot.plate->source->pixels = plate.output;
    shot.setMode(MODE_UNWRAP);
    const FrameResult unwrapped = shot.render(24);
    expectCleanFrame(shot, unwrapped);
    const Image texture = testing_support::syntheticTexture(W, H);
    EXPECT_LT(meanInteriorDifference(unwrapped.output, texture, 8), 0.01);
    // This second bound shows the result matches the texture because of the unwrap, not because it
    // still looks like the plate.
    EXPECT_GT(meanInteriorDifference(unwrapped.output, testing_support::syntheticPlate(W, H), 8), 0.1);
}

TEST(EffectRender, FrameRateOverrideAndOffsetPickTheAlembicTime) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
    shot.setStyle(STYLE_WIREFRAME);
    // Reference frames at composition frames 24, 48 and 96, which the cases below treat as 1, 2
    // and 4 seconds of the file.
    const FrameResult at1s = shot.render(24), at2s = shot.render(48), at4s = shot.render(96);
    ASSERT_FALSE(sameBytes(at1s.output, at2s.output)) << "the camera must move between the frames";

    struct Case {
        bool override;
        double rate, offset;
        int frame;
        const Image& expected;
    };
    const Case cases[] = {
        {true, 12, 0, 24, at2s.output},   // one second played at 12 fps reaches 2 s of the file
        {false, 12, 24, 0, at1s.output},  // 24 frames of offset: 1 s; the rate is ignored without override
        {true, 12, 24, 24, at4s.output},  // (24 + 24) / 12
        {true, 24, 0, 48, at2s.output},
    };
    // The cases run in order on one composition, so each sets both the override and the offset
    // instead of relying on the previous case.
    for (const Case& c : cases) {
        shot.setFrameRateOverride(c.override, c.rate);
        shot.setFrameOffset(c.offset);
        const FrameResult frame = shot.render(c.frame);
        expectCleanFrame(shot, frame);
        EXPECT_TRUE(sameBytes(frame.output, c.expected)) << "override " << c.override << " rate " << c.rate
                                                         << " offset " << c.offset << " frame " << c.frame;
    }
}

TEST(EffectRender, LayerMasksCarryOverToTheOutput) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
    shot.setStyle(STYLE_WIREFRAME);
    const FrameResult unmasked = shot.render(24);

    Image mask(W, H, 32);  // left half kept, right half cut away
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) mask.setPixel(x, y, {x < W / 2 ? 1.0f : 0.0f, 0, 0, 0});
    // The mask is attached to the plate layer; the same composition then renders frame 24 again to
    // compare with the unmasked frame.
    shot.plate->maskAlpha = mask;
    const FrameResult masked = shot.render(24);
    expectCleanFrame(shot, masked);
    // Sampling every seventh row and fifth column covers both halves of the mask while keeping the
    // check short.
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 5) {
            const hostsim::Color got = masked.output.pixel(x, y), full = unmasked.output.pixel(x, y);
            // Exact equality: the cut side must get zero alpha, the kept side its unmasked alpha,
            // and red must not change anywhere.
            EXPECT_EQ(got.alpha, x < W / 2 ? full.alpha : 0.0f) << x << "," << y;
            EXPECT_EQ(got.red, full.red) << x << "," << y;
        }
}

// The host hands the effect its footage without copying it: the effect must only read it.
TEST(EffectRender, TheEffectLeavesTheFootageItReadsAsItWas) {
    for (const Look& look : kLooks) {
        for (const bool masked : {false, true}) {
            EffectComposition shot(DRAPEON_EFFECT_LIBRARY, 8);
            shot.setMode(look.mode);
            shot.setStyle(look.style);
            shot.setRewrapSource(shot.texture);
            if (masked) {
                Image mask(W, H, 32);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) mask.setPixel(x, y, {x < W / 2 ? 1.0f : 0.25f, 0, 0, 0});
                shot.plate->maskAlpha = mask;
            }
            // These copies are taken before the render; comparing them afterwards shows the
            // footage buffers the host handed over were not written.
            Image plate = shot.plate->source->pixels, texture = shot.texture->source->pixels;
            plate.data();  // writable pixels: copies of their own, to compare with afterwards
            texture.data();
            expectCleanFrame(shot, shot.render(24));
            EXPECT_TRUE(sameBytes(shot.plate->source->pixels, plate)) << look.name << " masked " << masked;
            EXPECT_TRUE(sameBytes(shot.texture->source->pixels, texture)) << look.name << " masked " << masked;
        }
    }
}

TEST(EffectRender, DownsampledFrameMatchesTheFullFrame) {
    for (const Look& look : {kLooks[0], kLooks[1]}) {  // one-pixel wireframe lines do not survive resampling
        SCOPED_TRACE(look.name);
        EffectComposition shot(DRAPEON_EFFECT_LIBRARY, 32);
        shot.setMode(look.mode);
        shot.setRewrapSource(shot.texture);
        const FrameResult full = shot.render(24);
        FrameRequest half;
        half.frame = 24;
        // Both axes halved: the output must be W/2 by H/2 and close to the full frame resampled to
        // that size.
        half.downsampleX = half.downsampleY = PF_RationalScale{1, 2};
        const FrameResult small = shot.render(half);
        expectCleanFrame(shot, small);
        ASSERT_EQ(small.output.width(), W / 2);
        ASSERT_EQ(small.output.height(), H / 2);
        EXPECT_LT(meanDifference(small.output, hostsim::resampled(full.output, W / 2, H / 2, 32)), 0.005);
    }
}

// The plate at 8 bits with `draw` applied: what a message frame must hold.
Image plateWith(const std::function<void(PF_EffectWorld&)>& draw) {
    // Message frames are compared at 8 bits, so the expected plate is resampled to that depth
    // before the message is drawn on it.
    Image expected = hostsim::resampled(testing_support::syntheticPlate(W, H), W, H, 8);
    PF_EffectWorld world = expected.world();
    // draw writes through the world into the pixels of `expected`, so the returned image carries
    // the drawing.
    draw(world);
    return expected;
}

TEST(EffectRender, MessagesForSourcesTheUserMustChoose) {
    const Image selectSource = plateWith([](PF_EffectWorld& world) {
        // Drawn one character at a time on a 12-pixel step, while the rewrap message uses
        // drawText; the expected image must reproduce the effect's own drawing byte for byte.
        const char* text = "Please Select 3D Source";
        for (int i = 0; text[i] != '\0'; ++i)
            drawChar(world, W / 2 - 100 + 12 * i, H / 2, text[i], 255, 255, 255, 2);
    });
    const Image selectRewrap = plateWith([](PF_EffectWorld& world) {
        drawText(world, W / 2 - 250, H / 2,
                 "Please select an Unwrapped Layer or Precomp for the Rewrap Source", 255, 255, 255, 2);
        drawText(world, 10, 30, "Mode: Rewrap (UV to 3D)", 0, 255, 255, 2);
    });
    struct Case {
        const char* name;
        std::function<void(EffectComposition&)> setUp;
        const Image& expected;
    };
    // A missing 3D source gives the select-source message even in Rewrap mode, and an Alembic
    // layer as rewrap source gets the same message as no rewrap source at all.
    const Case cases[] = {
        {"no 3D Source", [](EffectComposition& s) { s.set3DSource(nullptr); }, selectSource},
        {"no 3D Source in Rewrap mode",
         [](EffectComposition& s) {
             s.set3DSource(nullptr);
             s.setMode(MODE_REWRAP);
         },
         selectSource},
        {"no Rewrap Source", [](EffectComposition& s) { s.setMode(MODE_REWRAP); }, selectRewrap},
        {"Alembic layer as Rewrap Source",
         [](EffectComposition& s) {
             s.setMode(MODE_REWRAP);
             s.setRewrapSource(s.scene);
         },
         selectRewrap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
        c.setUp(shot);
        const FrameResult frame = shot.render(24);
        expectCleanFrame(shot, frame);
        // Byte-exact: the message must be drawn over the 8-bit plate with nothing else changed.
        EXPECT_TRUE(sameBytes(frame.output, c.expected));
    }
}

TEST(EffectRender, CompositionLayerAsWireframeSourceDrawsItsGridOverTheInput) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
    // Removing the Alembic layer leaves the composition with the texture layer as the only
    // possible 3D source.
    std::erase(shot.comp->layers, shot.scene);  // no Alembic footage: the texture layer is a native source
    shot.set3DSource(shot.texture);
    shot.setStyle(STYLE_WIREFRAME);
    const FrameResult frame = shot.render(24);
    expectCleanFrame(shot, frame);
    const Image plate = plateWith([](PF_EffectWorld&) {});
    int lines = 0;
    for (int y = 0; y < plate.height(); ++y)
        for (int x = 0; x < plate.width(); ++x) {
            const hostsim::Color out = frame.output.pixel(x, y), in = plate.pixel(x, y);
            // Pixels whose colour matches the plate are skipped; every changed one must have full
            // red, the wireframe's white.
            if (out.red == in.red && out.green == in.green && out.blue == in.blue) continue;
            ++lines;
            EXPECT_EQ(out.red, 1.0f);  // the wireframe's white, nothing else changed
        }
    // More than 1000 changed pixels shows the grid was actually drawn.
    EXPECT_GT(lines, 1000);
}

TEST(EffectRender, FramesOnSeveralThreadsMatchOneThread) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
    std::vector<FrameRequest> requests;
    for (int f = 0; f < 6; ++f) {
        FrameRequest request;
        // Frames 0, 16, and so on up to 80, far enough apart that the first and last differ, as
        // checked below.
        request.frame = f * 16;
        requests.push_back(request);
    }
    for (const Look& look : {kLooks[0], kLooks[2]}) {
        SCOPED_TRACE(look.name);
        shot.setMode(look.mode);
        shot.setStyle(look.style);
        // The same requests on one thread and on three must give byte-identical frames, which
        // fails if frames rendered at once share state that changes their output.
        const std::vector<FrameResult> serial = shot.host->renderFrames(*shot.effect, requests, 1);
        const std::vector<FrameResult> parallel = shot.host->renderFrames(*shot.effect, requests, 3);
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(parallel[i].renderResult, PF_Err_NONE);
            EXPECT_TRUE(sameBytes(serial[i].output, parallel[i].output)) << "frame " << requests[i].frame;
        }
        EXPECT_FALSE(sameBytes(serial.front().output, serial.back().output));
        EXPECT_TRUE(shot.host->allCommandsBalanced());
    }
}

TEST(EffectRender, PlainRenderCommandMatchesTheSmartRender) {
    for (const Look& look : {kLooks[0], kLooks[2]}) {
        SCOPED_TRACE(look.name);
        EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
        shot.setMode(look.mode);
        shot.setStyle(look.style);
        // The plain command has only the CPU renderer; the smart render matches it on the CPU.
        shot.effect->setValue(InternalToHostParamIndex(PARAM_RENDER_DEVICE), DEVICE_CPU);
        FrameRequest request;
        request.frame = 24;
        // The plain render command is sent on its own and its output compared with a smart render
        // of the same frame.
        const FrameResult plain = shot.host->renderPlain(*shot.effect, request);
        EXPECT_EQ(plain.renderResult, PF_Err_NONE);
        EXPECT_TRUE(sameBytes(plain.output, shot.render(24).output));
        EXPECT_TRUE(shot.host->allCommandsBalanced());
    }
}

TEST(EffectRender, EveryPathChecksInWhatItCheckedOutAndFreesThePreRenderRecordOnce) {
    struct Case {
        const char* name;
        std::function<void(EffectComposition&, FrameRequest&)> setUp;
        PF_Err expectedRender;
        bool rendered;
    };
    // A refused input checkout ends the render with that error, a refused slider checkout still
    // renders, and a frame dropped after pre-render never renders; in every case the pre-render
    // record is freed once.
    const Case cases[] = {
        {"unwrap", [](EffectComposition&, FrameRequest&) {}, PF_Err_NONE, true},
        {"rewrap without a Rewrap Source",
         [](EffectComposition& s, FrameRequest&) { s.setMode(MODE_REWRAP); }, PF_Err_NONE, true},
        {"no 3D Source", [](EffectComposition& s, FrameRequest&) { s.set3DSource(nullptr); }, PF_Err_NONE,
         true},
        {"frame dropped after pre-render",
         [](EffectComposition&, FrameRequest& r) { r.cancelAfterPreRender = true; }, PF_Err_NONE, false},
        {"input refused",
         [](EffectComposition& s, FrameRequest&) { s.host->setCheckoutFailure(0, PF_Err_OUT_OF_MEMORY); },
         PF_Err_OUT_OF_MEMORY, true},
        {"a slider refused",
         [](EffectComposition& s, FrameRequest&) {
             s.host->setCheckoutFailure(InternalToHostParamIndex(PARAM_FRAME_OFFSET), PF_Err_OUT_OF_MEMORY);
         },
         PF_Err_NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
        FrameRequest request;
        request.frame = 24;
        c.setUp(shot, request);
        const FrameResult frame = shot.render(request);
        EXPECT_EQ(frame.renderResult, c.expectedRender);
        EXPECT_EQ(frame.rendered, c.rendered);
        EXPECT_TRUE(frame.deletionCallbackRegistered);
        EXPECT_EQ(frame.preRenderDataDeletions, 1);
        // Every command in the host's history is checked, not just the last, so an imbalance left
        // by pre-render shows up too.
        for (const hostsim::CommandRecord& command : shot.host->history())
            EXPECT_TRUE(command.balanced())
                << "command " << command.cmd << " checked out " << command.paramCheckouts << ", checked in "
                << command.paramCheckins;
    }
}

TEST(EffectRender, SmartRenderRemembersTheKindOf3DSourceInTheSequenceRecord) {
    EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
    const auto cachedInputType = [&] {
        const std::vector<uint8_t> bytes = shot.effect->savedSequence();
        int32_t value = -1;
        // Reads a 32-bit value at a fixed offset in the saved sequence data; a record too short
        // for it leaves -1, which fails both checks.
        if (bytes.size() >= 2120) std::memcpy(&value, bytes.data() + 2116, sizeof value);
        return value;
    };
    // The kind is stored by rendering, so the record is read after each render.
    shot.render(0);
    EXPECT_EQ(cachedInputType(), 1);  // Alembic
    shot.set3DSource(nullptr);
    shot.render(0);
    EXPECT_EQ(cachedInputType(), 0);  // None
}

TEST(EffectRender, SmartRenderLeavesItsTraceWhereTheUserAsks) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("drapeon_trace_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The previous value is saved and restored after the render, so later tests in the process see
    // the variable as it was.
    const char* previous = std::getenv("DRAPEON_TRACE_FILE");
    const std::string saved = previous ? previous : "";
    ::setenv("DRAPEON_TRACE_FILE", (dir / "trace.txt").c_str(), 1);
    {
        // The composition is destroyed at the end of this block, before the variable is restored
        // and the trace file is read.
        EffectComposition shot(DRAPEON_EFFECT_LIBRARY);
        shot.render(0);
    }
    if (previous)
        ::setenv("DRAPEON_TRACE_FILE", saved.c_str(), 1);
    else
        ::unsetenv("DRAPEON_TRACE_FILE");
    std::ifstream in(dir / "trace.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The trace must hold the smart render's entry line, ending in a newline.
    EXPECT_NE(text.str().find("][SR] SmartRender ENTRY\n"), std::string::npos) << text.str();
    std::filesystem::remove_all(dir);
}

}  // namespace
