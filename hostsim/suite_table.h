// Every table of functions the host hands an effect: the callbacks in its in-data, the suites it can
// acquire by name and version, and the callbacks of the smart-render commands.
#pragma once

#include "platform/pf_in_data.h"
#include "platform/pf_smart_render.h"
#include "platform/sp_basic_suite.h"

namespace hostsim {

PF_InteractCallbacks interactCallbacks();
PF_UtilCallbacks* utilityCallbacks();
SPBasicSuite* basicSuite();
PF_PreRenderCallbacks preRenderCallbacks();
PF_SmartRenderCallbacks smartRenderCallbacks();

}  // namespace hostsim
