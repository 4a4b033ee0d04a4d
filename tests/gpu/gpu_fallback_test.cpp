// The effect without a working GPU: a device lost mid-session, and a machine without the loader.
// Either way every frame renders on the CPU with the CPU's pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gpu_test_device.h"
#include "host/effect_main.h"
#include "host/global_setup.h"
#include "params/controls.h"
#include "platform/clock_and_thread.h"
#include "platform/pf_errors.h"
#include "render/trace_log.h"
#include "support/effect_composition.h"

namespace {

using testing_support::EffectComposition;
using testing_support::sameBytes;

// The device parameter is set through its host index, as the host would set it.
void setDevice(EffectComposition& shot, int device) {
    shot.effect->setValue(InternalToHostParamIndex(PARAM_RENDER_DEVICE), device);
}

// The trace is written only to a file the user names: name one for the test's duration.
struct TraceFileForThisTest {
    // The path is made unique per process and set in kTraceFileVariable. The destructor deletes
    // the file and unsets the variable, so later tests start with no trace file.
    TraceFileForThisTest() {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("drapeon_gpu_trace_" + std::to_string(::getpid()) + ".txt"))
                                     .string();
        ::setenv(kTraceFileVariable, path.c_str(), 1);
    }
    ~TraceFileForThisTest() {
        std::filesystem::remove(traceFilePath());
        ::unsetenv(kTraceFileVariable);
    }
};

// Only the text written after the offset is read, so lines from earlier frames are excluded.
std::string traceAfter(std::streamoff offset) {
    std::ifstream in(traceFilePath());
    in.seekg(offset);
    std::stringstream rest;
    rest << in.rdbuf();
    return rest.str();
}

// What the effect told the host's debug log about the frame's device: "GPU", "CPU" or nothing.
std::string reportedDevice(const hostsim::FrameResult& frame) {
    std::string device;
    for (const hostsim::DebugLogEntry& entry : frame.debugLog)
        if (entry.subsystem == "Drapeon" && entry.eventType == "Render Device") device += entry.info;
    return device;
}

// The stream is opened at its end, so tellg gives the file size. A missing file counts as size 0.
std::streamoff traceSize() {
    std::ifstream in(traceFilePath(), std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// CPU frames 24 and 30 are the reference renders. The first GPU frame must succeed and report
// "GPU" before the loss is simulated.
TEST_F(GpuTest, AfterADeviceLossEveryFrameRendersOnTheCpuAndNothingIsDestroyed) {
    const TraceFileForThisTest traceFile;
    EffectComposition shot(&effect::EffectMain);
    ASSERT_NE(g_vulkanHybridRenderer, nullptr);
    shot.setMode(MODE_UNWRAP);
    setDevice(shot, DEVICE_CPU);
    const hostsim::FrameResult cpuFrame = shot.render(24);
    const hostsim::FrameResult cpuLater = shot.render(30);
    setDevice(shot, DEVICE_GPU);
    const hostsim::FrameResult gpuFrame = shot.render(24);
    ASSERT_EQ(gpuFrame.renderResult, PF_Err_NONE);
    ASSERT_TRUE(g_vulkanHybridRenderer->IsAvailable());
    EXPECT_EQ(reportedDevice(cpuFrame), "CPU");
    EXPECT_EQ(reportedDevice(gpuFrame), "GPU");

    // The renderer's destroyed-object count is taken before the lost submit. The same count is
    // required after the next frame.
    const uint64_t destroyedBefore = g_vulkanHybridRenderer->DestroyedObjectCount();
    g_vulkanHybridRenderer->SimulateDeviceLossOnNextSubmit();
    // The trace size is taken before the lost frame, so only that frame's trace lines are
    // searched.
    const std::streamoff traceStart = traceSize();
    const hostsim::FrameResult lostFrame = shot.render(24);
    EXPECT_EQ(lostFrame.renderResult, PF_Err_NONE);
    EXPECT_TRUE(sameBytes(lostFrame.output, cpuFrame.output));
    EXPECT_FALSE(g_vulkanHybridRenderer->IsAvailable());
    EXPECT_EQ(reportedDevice(lostFrame), "CPU");  // the GPU was asked for; the CPU drew it
    const std::string trace = traceAfter(traceStart);
    EXPECT_NE(trace.find("vkQueueSubmit failed: -4"), std::string::npos) << trace;
    EXPECT_NE(trace.find("cleanup: err=512 deviceLost=1"), std::string::npos) << trace;

    // After the loss, a later frame still renders on the CPU with the CPU's bytes, without
    // recreating the device.
    const hostsim::FrameResult laterFrame = shot.render(30);
    EXPECT_EQ(laterFrame.renderResult, PF_Err_NONE);
    EXPECT_TRUE(sameBytes(laterFrame.output, cpuLater.output));
    EXPECT_EQ(g_vulkanHybridRenderer->DestroyedObjectCount(), destroyedBefore);

    // Global setdown must succeed and clear the global renderer.
    EXPECT_EQ(shot.host->globalSetdown(), PF_Err_NONE);
    EXPECT_EQ(g_vulkanHybridRenderer, nullptr);
}

// The loader probe is replaced to report no loader, so the composition starts with no renderer.
// The first frame is rendered before the device is set to CPU, and both frames must have identical
// bytes.
TEST(GpuWithoutLoader, NoRendererNoTraceLineAndTheFrameRendersOnTheCpu) {
    const TraceFileForThisTest traceFile;
    const std::streamoff traceStart = traceSize();
    SetVulkanLoaderProbeForTesting([] { return false; });
    {
        EffectComposition shot(&effect::EffectMain);
        EXPECT_EQ(g_vulkanHybridRenderer, nullptr);
        const hostsim::FrameResult gpuChosen = shot.render(24);
        setDevice(shot, DEVICE_CPU);
        const hostsim::FrameResult cpuChosen = shot.render(24);
        EXPECT_EQ(gpuChosen.renderResult, PF_Err_NONE);
        EXPECT_TRUE(sameBytes(gpuChosen.output, cpuChosen.output));
        EXPECT_EQ(reportedDevice(gpuChosen), "CPU");
    }
    // The probe is restored only after the composition is destroyed.
    SetVulkanLoaderProbeForTesting(nullptr);
    // Other processes may append to the same file: only this thread's GPU lines count.
    const std::string trace = traceAfter(traceStart);
    // Trace lines carry a "[tid:…]" tag, so a match on this thread's id would mean this test wrote
    // a line.
    EXPECT_EQ(trace.find("[tid:" + std::to_string(CurrentThreadId()) + "]"), std::string::npos) << trace;
}

}  // namespace
