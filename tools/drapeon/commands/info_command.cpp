/*
 * Runs the info subcommand: it parses the arguments against a one-option list, prints usage on
 * --help, and otherwise requires exactly one path. It then summarizes that scene and writes it to
 * stdout as JSON or as text. Both the parser and the help text read the same option list, so an
 * option added there shows up in both places.
 */
#include "drapeon/commands/info_command.h"

#include <cstdio>

#include "drapeon/cli_error.h"
#include "drapeon/option_parser.h"
#include "drapeon/scene_summary.h"

namespace cli {
namespace {

// The function-local static is built on the first call, and every caller then gets a reference to
// that same list.
const std::vector<OptionSpec>& infoOptionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {"json", "", "print JSON instead of text"},
    };
    return specs;
}

std::string infoHelp() {
    return "Usage: drapeon info [--json] FILE.abc\n"
           "\n"
           "Lists what the effect finds in an Alembic scene: each polygon mesh with the Geometry Index\n"
           "that selects it (0 = all meshes combined), its vertex and face counts and whether it has UVs;\n"
           "each camera with its samples (a transform above it that moves counts), focal length,\n"
           "apertures and film offsets; the application that wrote the file and its frame rate; and the\n"
           "time range of its animation, in seconds and in the plate frames that render its ends when\n"
           "the plate is numbered from 1 (render places its first frame at time 0). Paths are Alembic\n"
           "object paths, as --geometry takes them.\n"
           "\n"
           "Options:\n" +
           describeOptions(infoOptionSpecs()) +
           "\n"
           "Example:\n"
           "  drapeon info shot.abc\n"
           "  drapeon info --json shot.abc > shot.json\n";
}

}  // namespace

int runInfoCommand(const std::vector<std::string>& args) {
    const ParsedArgs parsed = parseArgs(args, infoOptionSpecs(), "drapeon info");
    if (parsed.help) {
        std::fputs(infoHelp().c_str(), stdout);
        return 0;
    }
    // Anything other than exactly one path, whether none or two, is a usage error rather than a
    // silent pick of the first.
    if (parsed.positional.size() != 1)
        throw UsageError("give one .abc file (see drapeon info --help)");
    const SceneSummary scene = summarizeScene(parsed.positional[0]);
    const std::string text = parsed.has("json") ? formatSceneJson(scene) : formatSceneText(scene);
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace cli
