#include "hostsim/debug_log.h"

#include "hostsim/command_context.h"
#include "platform/pf_errors.h"

namespace hostsim {

A_Err AEGP_WriteToDebugLog(AEGP_PluginID, const A_char* subsystem, const A_char* event_type,
                           const A_char* info) {
    PF_ProgressInfo* c = currentCommand();
    // Outside a command there is nowhere to keep it, as in a host that only logs while it runs one.
    if (c == nullptr) return A_Err_NONE;
    const DebugLogEntry entry{subsystem ? subsystem : "", event_type ? event_type : "", info ? info : ""};
    c->record.debugLog.push_back(entry);
    if (c->frame != nullptr && c->frame->result != nullptr) c->frame->result->debugLog.push_back(entry);
    return A_Err_NONE;
}

}  // namespace hostsim
