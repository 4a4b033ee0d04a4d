#include "drapeon/commands/info_command.h"

#include <cstdio>

#include "drapeon/cli_error.h"
#include "drapeon/option_parser.h"
#include "drapeon/scene_summary.h"

namespace cli {
namespace {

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
           "that selects it (0 = all meshes combined), its vertex and face counts; the cameras; the\n"
           "application that wrote the file; and the time range of its animation.\n"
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
    if (parsed.positional.size() != 1)
        throw UsageError("give one .abc file (see drapeon info --help)");
    const SceneSummary scene = summarizeScene(parsed.positional[0]);
    const std::string text = parsed.has("json") ? formatSceneJson(scene) : formatSceneText(scene);
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace cli
