// The host's debug log: entries an effect writes for diagnosis, kept with the command (and the frame)
// that was running when they were written.
#pragma once

#include "platform/aegp_types.h"
#include "platform/pf_types.h"

namespace hostsim {

A_Err AEGP_WriteToDebugLog(AEGP_PluginID plugin_id, const A_char* subsystem, const A_char* event_type,
                           const A_char* info);

}  // namespace hostsim
