// drapeon: renders shots through the Drapeon effect from the command line.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "drapeon/cli_error.h"
#include "drapeon/commands/demo_command.h"
#include "drapeon/commands/devices_command.h"
#include "drapeon/commands/farm_command.h"
#include "drapeon/commands/info_command.h"
#include "drapeon/commands/render_command.h"
#include "drapeon/sequence/interruption.h"
#include "host/registration.h"

namespace {

// Printed to stdout with exit 0 when help is asked for, and to stderr with exit 2 when no
// arguments are given at all.
const char* kUsage =
    "Usage: drapeon COMMAND [options]\n"
    "\n"
    "Renders footage through the Drapeon effect, exactly as a compositing host would.\n"
    "\n"
    "Commands:\n"
    "  render   unwrap footage into a mesh's UV space, rewrap a texture onto it, or draw its wireframe\n"
    "  info     list the meshes, cameras and time range of an Alembic scene\n"
    "  demo     write a built-in demo shot, render it, and say what to look at\n"
    "  farm     render a shot on a Slurm cluster as a job array (drapeon farm slurm)\n"
    "  devices  list the Vulkan devices and the one GPU renders use\n"
    "\n"
    "Run drapeon help COMMAND (or drapeon COMMAND --help) for a command's options and an example,\n"
    "e.g. drapeon help render. drapeon --version prints the version.\n";

// "drapeon 1.0.3": the version of the effect the tool renders with, as it tells the host.
std::string versionText() {
    // The version is packed in bits: the major number from bit 19 up, then four bits each for
    // minor (from bit 15) and patch (from bit 11); the lowest 11 bits are not printed.
    const uint32_t v = registration::kVersion;
    return "drapeon " + std::to_string(v >> 19) + "." + std::to_string((v >> 15) & 0xF) + "." +
           std::to_string((v >> 11) & 0xF) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> all(argv + 1, argv + argc);
    // --version and -V count only as the sole argument; with anything after them they reach the
    // command dispatch and are reported as an unknown command.
    if (all.size() == 1 && (all[0] == "--version" || all[0] == "-V")) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    // "drapeon help render" is "drapeon render --help".
    if (all.size() == 2 && all[0] == "help") all = {all[1], "--help"};
    // After the rewrite above, a bare "help", or "help" followed by more than one word, lands here
    // and prints the general usage rather than a command's.
    if (all.empty() || all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
        std::fputs(kUsage, all.empty() ? stderr : stdout);
        return all.empty() ? 2 : 0;
    }
    // Interruption handling is installed only once a command is about to run, after the version
    // and usage paths have returned.
    cli::handleInterruptions();
    const std::string command = all[0];
    const std::vector<std::string> args(all.begin() + 1, all.end());
    // Exit status 2 means the command line was wrong (UsageError, including an unknown command);
    // any other std::exception gives 1, with the message on stderr.
    try {
        if (command == "render") return cli::runRenderCommand(args);
        if (command == "info") return cli::runInfoCommand(args);
        if (command == "demo") return cli::runDemoCommand(args);
        if (command == "farm") return cli::runFarmCommand(args);
        if (command == "devices") return cli::runDevicesCommand(args);
        throw cli::UsageError("unknown command \"" + command +
                              "\" (commands: render, info, demo, farm, devices; see drapeon --help)");
    } catch (const cli::UsageError& e) {
        std::fprintf(stderr, "drapeon: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drapeon: %s\n", e.what());
        return 1;
    }
}
