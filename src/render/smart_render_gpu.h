// The GPU branch of a smart render for an Alembic 3D source.
#pragma once

#include "render/smart_render_frame.h"

enum class GpuBranchResult { Rendered, Declined, Failed };

// Renders the frame on the GPU when the user chose it and a renderer is available. Declined or
// failed frames are rendered on the CPU by the caller.
GpuBranchResult SmartRenderGpuBranch(SmartRenderFrame& frame);
