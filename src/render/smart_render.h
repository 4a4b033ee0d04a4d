// SMART_RENDER: renders one frame from the pre-render's record, the masked and unmasked input and a
// snapshot of every parameter.
#pragma once

#include "platform/pf_errors.h"
#include "platform/pf_in_data.h"
#include "platform/pf_smart_render.h"

// Returns a host error code. Every parameter checked out here is checked in before it returns, and
// the first error of the frame (checkout, render or check-in) is the one reported. The pre-render
// record stays the host's to free.
PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra);
