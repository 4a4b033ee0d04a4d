/*
 * Keeps one context per thread: the scoped object sets it, and its destructor resets it to all
 * zero.
 */
#include "render/smart_render_context.h"

namespace {
thread_local SmartRenderContext t_context;
}

const SmartRenderContext& currentSmartRenderContext() {
    return t_context;
}

ScopedSmartRenderContext::ScopedSmartRenderContext(const SmartRenderContext& context) {
    t_context = context;
}

ScopedSmartRenderContext::~ScopedSmartRenderContext() {
    t_context = SmartRenderContext{};
}
