// The frame geometry that a smart render hands to the CPU render driver on the same thread.
#pragma once

#include <cstdint>

struct SmartRenderContext {
    int32_t compWidth = 0;
    int32_t compHeight = 0;
    int32_t outputOriginX = 0;
    int32_t outputOriginY = 0;
};

// This thread's context: all zero except while a smart render runs the CPU driver.
const SmartRenderContext& currentSmartRenderContext();

// Sets this thread's context for the lifetime of the object, then zeroes it again on every path.
class ScopedSmartRenderContext {
  public:
    explicit ScopedSmartRenderContext(const SmartRenderContext& context);
    ~ScopedSmartRenderContext();
    ScopedSmartRenderContext(const ScopedSmartRenderContext&) = delete;
    ScopedSmartRenderContext& operator=(const ScopedSmartRenderContext&) = delete;
};
