// The Vulkan device the GPU tests share, with the validation layers watching it.
//
// The test program's main() switches the Khronos validation layers on through the environment
// (the renderer itself enables no layers) and has them log errors to a file; every test fails
// when that file gains a line. Without a device the tests skip with one line.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gpu/vulkan_hybrid_renderer.h"

namespace gputest {

// The shared, initialised renderer; null (and the reason in `why`) when the machine has none.
VulkanHybridRenderer* sharedRenderer(std::string* why = nullptr);

// Validation errors logged since the program started.
std::string validationLog();

}  // namespace gputest

// A GPU test: skips with one line without a device, fails on any validation error it caused.
class GpuTest : public testing::Test {
  protected:
    void SetUp() override {
        logAtStart_ = gputest::validationLog().size();
        std::string why;
        renderer = gputest::sharedRenderer(&why);
        if (renderer == nullptr) GTEST_SKIP() << "no Vulkan device: " << why;
    }
    void TearDown() override {
        const std::string log = gputest::validationLog();
        if (log.size() > logAtStart_) ADD_FAILURE() << "validation errors:\n" << log.substr(logAtStart_);
    }
    VulkanHybridRenderer* renderer = nullptr;

  private:
    size_t logAtStart_ = 0;
};
