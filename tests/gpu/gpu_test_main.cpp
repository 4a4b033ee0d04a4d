/*
 * Sets up the environment the GPU tests share before any test runs, then hands every test one
 * renderer. main() calls enableValidation() first, so the validation layers are named in the
 * environment before any Vulkan instance exists; the shared renderer is only created later, on the
 * first call to sharedRenderer(). That renderer is made at most once per process, and a failed
 * attempt is remembered in g_missing so later tests skip at once. validationLog() rereads the
 * whole log file on each call, and GpuTest compares its length before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "gpu/device_listing.h"
#include "gpu_test_device.h"

namespace gputest {
namespace {

// Stays empty when the validation layers are not installed, which makes validationLog() return an
// empty string for the whole run.
std::filesystem::path g_validationLog;
std::unique_ptr<VulkanHybridRenderer> g_renderer;
std::string g_missing;

// The layers read their settings from the file the environment names, and log errors to ours.
void enableValidation() {
    // Without the layer manifest the environment is left alone and the tests run unvalidated
    // rather than failing.
    if (!std::filesystem::exists("/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json")) return;
    // The process id keeps two test runs on one machine from writing to the same log.
    const auto dir = std::filesystem::temp_directory_path() / ("drapeon-gpu-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    g_validationLog = dir / "validation.log";
    // Creates or empties the log, so errors from an earlier run with the same pid do not count
    // against this one.
    std::ofstream(g_validationLog, std::ios::trunc).flush();
    const auto settings = dir / "vk_layer_settings.txt";
    std::ofstream(settings) << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                            << "khronos_validation.report_flags = error\n"
                            << "khronos_validation.log_filename = " << g_validationLog.string() << "\n";
    setenv("VK_LAYER_SETTINGS_PATH", settings.c_str(), 1);
    setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
}

}  // namespace

VulkanHybridRenderer* sharedRenderer(std::string* why) {
    // Only the first call tries to initialise; after a failure g_missing is non-empty, so later
    // calls skip straight to returning null with the same reason.
    if (!g_renderer && g_missing.empty()) {
        auto renderer = std::make_unique<VulkanHybridRenderer>();
        if (renderer->Initialize() == 0) {
            g_renderer = std::move(renderer);
        } else {
            std::string error;
            ListVulkanDevices(error);
            // The fallback text keeps g_missing non-empty even when the device listing reports
            // nothing, which is what stops further attempts.
            g_missing = error.empty() ? "the renderer did not initialise" : error;
        }
    }
    if (why != nullptr) *why = g_missing;
    return g_renderer.get();
}

std::string validationLog() {
    if (g_validationLog.empty()) return {};
    std::ifstream in(g_validationLog);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace gputest

int main(int argc, char** argv) {
    gputest::enableValidation();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Destroys the renderer inside main(), before static destructors run, rather than leaving it
    // to the global unique_ptr at exit.
    gputest::g_renderer.reset();
    return result;
}
