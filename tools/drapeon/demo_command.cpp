/*
 * Every call throws CliError, whatever the arguments are.
 */
#include "drapeon/demo_command.h"

#include "drapeon/cli_error.h"

namespace cli {

int runDemoCommand(const std::vector<std::string>&) {
    throw CliError("demo: not available yet");
}

}  // namespace cli
