// Tells the host which device drew a frame, through its debug log (subsystem "Drapeon", event
// "Render Device", text "GPU" or "CPU"): a GPU frame may fall back to the CPU on its own, and
// whoever runs the host (a render farm, the drapeon tool) can count where the frames went without
// a control the user would see. Nothing happens when the host has no debug log.
#pragma once

#include "platform/pf_in_data.h"

enum class RenderDeviceUsed { Cpu, Gpu };

void reportRenderDevice(const PF_InData* in_data, RenderDeviceUsed device);
