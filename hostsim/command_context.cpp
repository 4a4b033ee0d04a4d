/*
 * Tracks the running command per thread. Each scope saves the previous pointer and restores it on
 * exit, so nested commands unwind correctly.
 */
#include "hostsim/command_context.h"

namespace hostsim {

namespace {
thread_local PF_ProgressInfo* t_command = nullptr;
}  // namespace

PF_ProgressInfo* currentCommand() {
    return t_command;
}

CommandScope::CommandScope(PF_ProgressInfo& command) : previous_(t_command) {
    t_command = &command;
}

CommandScope::~CommandScope() {
    t_command = previous_;
}

}  // namespace hostsim
