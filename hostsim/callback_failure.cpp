/*
 * Keeps a per-thread count of host callbacks in progress, so nested scopes stack. It also finds
 * the failure injector of the host whose command is current on this thread.
 */
#include "hostsim/callback_failure.h"

#include "hostsim/command_context.h"
#include "hostsim/host.h"

namespace hostsim {
namespace {
thread_local int t_hostCodeDepth = 0;
}  // namespace

bool insideHostCallback() {
    return t_hostCodeDepth > 0;
}

namespace detail {
HostCodeScope::HostCodeScope() {
    ++t_hostCodeDepth;
}
HostCodeScope::~HostCodeScope() {
    --t_hostCodeDepth;
}

CallbackFailures* currentCallbackFailures() {
    PF_ProgressInfo* command = currentCommand();
    return command != nullptr && command->host != nullptr ? &command->host->callbackFailures() : nullptr;
}
}  // namespace detail

}  // namespace hostsim
