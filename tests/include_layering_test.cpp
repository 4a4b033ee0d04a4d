/*
 * Checks that every quoted include under src stays within the layering of kLayersTopDown.
 * breaches() walks the tree, pulls each #include "..." line out with a regex, and passes the
 * file's path (relative to src) and the included path to breach(). breach() gives each path a
 * layer and a rank from its first directory, and for scene also its source from the second. One
 * test checks the rules on hand-picked pairs, and the other runs them on the real tree, reporting
 * each violation with its file and line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The effect library's layers, top to bottom: a file may include its own layer and the layers below.
// Siblings (cpu and gpu; the two scene sources) do not include each other, and the archive library
// knows nothing of the effect, not even the platform layer.
const std::vector<std::set<std::string>> kLayersTopDown = {
    {"host"}, {"render"}, {"params"}, {"cpu", "gpu"}, {"scene"}, {"pixels"}, {"abc"}, {"platform"},
};

// Ranks count from the bottom: platform is 1 and host is 8. Siblings share a rank (cpu and gpu are
// both 5), and a name outside the list gets -1.
int rankOf(const std::string& layer) {
    for (size_t i = 0; i < kLayersTopDown.size(); ++i)
        if (kLayersTopDown[i].count(layer)) return static_cast<int>(kLayersTopDown.size() - i);
    return -1;
}

// "scene/alembic/x.h" -> {"scene", "alembic"}; "scene/x.h" -> {"scene", ""}.
std::pair<std::string, std::string> layerOf(const std::string& path) {
    // A path with no directory has no layer, so rankOf gives it -1 and breach lets it through.
    const size_t first = path.find('/');
    if (first == std::string::npos) return {"", ""};
    const std::string layer = path.substr(0, first);
    const size_t second = path.find('/', first + 1);
    // Only scene paths with a second slash get a source part; scene/x.h and every other layer get
    // an empty part.
    const std::string part = layer == "scene" && second != std::string::npos
                                 ? path.substr(first + 1, second - first - 1)
                                 : std::string();
    return {layer, part};
}

// Why `from` may not include `to`, or "" when it may.
std::string breach(const std::string& from, const std::string& to) {
    const auto [fromLayer, fromPart] = layerOf(from);
    const auto [toLayer, toPart] = layerOf(to);
    const int fromRank = rankOf(fromLayer), toRank = rankOf(toLayer);
    // This check runs first, so gtest/gtest.h passes whatever includes it, because gtest is not a
    // layer.
    if (toRank < 0) return "";  // not one of ours (a system or library header)
    // Placed before the rank comparison because abc may not include platform even though platform
    // ranks below it.
    if (fromLayer == "abc" && toLayer != "abc") return "the archive library includes the effect";
    // For example, render (rank 7) including host (rank 8) points up.
    if (toRank > fromRank) return "points up";
    // Equal ranks with different names can only be cpu and gpu.
    if (toRank == fromRank && fromLayer != toLayer) return "includes a sibling";
    // An empty part on either side passes: scene/a.cpp may include any scene source, and a source
    // may include plain scene headers.
    if (fromLayer == "scene" && !fromPart.empty() && !toPart.empty() && fromPart != toPart)
        return "one scene source includes another";
    return "";
}

std::vector<std::string> breaches(const fs::path& root) {
    std::vector<std::string> found;
    // Matches only the quoted form, with optional spaces around and after the #; angle-bracket
    // includes are never checked.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        // Generic form gives forward slashes, so the path splits the same way as the include
        // strings do.
        const std::string from = fs::relative(entry.path(), root).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        // Line numbers start at 1, so each report points to the include's own line.
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string why = breach(from, m[1]);
            if (!why.empty())
                found.push_back(from + ":" + std::to_string(number) + " " + m[1].str() + ": " + why);
        }
    }
    return found;
}

TEST(IncludeLayering, TheCheckKnowsUpFromDown) {
    const std::map<std::pair<std::string, std::string>, bool> cases = {
        {{"host/a.cpp", "render/b.h"}, true},
        {{"render/a.cpp", "host/b.h"}, false},
        {{"cpu/a.cpp", "gpu/b.h"}, false},
        {{"cpu/a.cpp", "scene/b.h"}, true},
        {{"scene/a.cpp", "scene/alembic/b.h"}, true},
        {{"scene/alembic/a.cpp", "scene/native/b.h"}, false},
        {{"scene/native/a.cpp", "scene/b.h"}, true},
        {{"pixels/a.cpp", "scene/b.h"}, false},
        {{"abc/a.cpp", "platform/b.h"}, false},
        {{"params/a.h", "render/b.h"}, false},
        {{"platform/a.h", "platform/b.h"}, true},
        {{"cpu/a.cpp", "gtest/gtest.h"}, true},
    };
    // Each case expects an empty reason exactly when the pair is allowed.
    for (const auto& [pair, allowed] : cases)
        EXPECT_EQ(breach(pair.first, pair.second).empty(), allowed) << pair.first << " -> " << pair.second;
}

TEST(IncludeLayering, NoIncludeUnderSrcPointsUp) {
    const fs::path root = fs::path(DRAPEON_SOURCE_DIR) / "src";
    // Stops the test before the directory walk if the source tree is not at the configured path.
    ASSERT_TRUE(fs::is_directory(root));
    for (const std::string& b : breaches(root)) ADD_FAILURE() << b;
}

}  // namespace
