// The smart render's branch for a 3D source that is a composition layer (or one it cannot use).
#pragma once

#include "render/smart_render_frame.h"

// Starts from the input (or transparent black for an unwrap projection) and draws what the native
// scene allows; messages for sources the user must change. Sets the frame's recorded error.
void SmartRenderNativeBranch(SmartRenderFrame& frame);
