#include "render/smart_render_gpu.h"

// This build has no GPU renderer: every Alembic frame is rendered on the CPU.
GpuBranchResult SmartRenderGpuBranch(SmartRenderFrame&) {
    return GpuBranchResult::Declined;
}
