/*
 * Writes which device drew the frame to the host's debug log through the utility suite, and
 * returns quietly when the input data, the suite or the log function is missing.
 */
#include "render/render_device_report.h"

#include "platform/scoped_suite.h"

namespace {
constexpr AEGP_PluginID kPluginId = 0;
}

void reportRenderDevice(const PF_InData* in_data, RenderDeviceUsed device) {
    if (in_data == nullptr) return;
    ScopedSuite<AEGP_UtilitySuite6> utility(in_data->pica_basicP);
    if (!utility || utility->AEGP_WriteToDebugLog == nullptr) return;
    utility->AEGP_WriteToDebugLog(kPluginId, "Drapeon", "Render Device",
                                  device == RenderDeviceUsed::Gpu ? "GPU" : "CPU");
}
