// abcdump FILE.abc: prints what an Alembic archive holds, as JSON (see abc/archive_facts.h).
// abcdump --scene --time SECONDS [--geometry-index N] FILE.abc: what the effect loads at that time.
#include <cstdio>
#include <filesystem>
#include <string>

#include "abc/archive_facts.h"
#include "scene_dump.h"

namespace {

int dumpFacts(const std::string& path) {
    std::filesystem::path p(path);
    std::string label = (p.parent_path().filename() / p.filename()).string();
    std::string openError;
    std::string json = abc::archiveFactsJson(path, label, &openError);
    std::printf("%s\n", json.c_str());
    if (openError.empty()) return 0;
    for (char& c : openError)
        if (c == '\n') c = ' ';
    std::fprintf(stderr, "abcdump: cannot read %s: %s\n", path.c_str(), openError.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (isSceneDumpRequest(argc, argv)) return runSceneDump(argc, argv);
    if (argc != 2) {
        std::fprintf(
            stderr,
            "usage: abcdump FILE.abc | abcdump --scene --time SECONDS [--geometry-index N] FILE.abc\n");
        return 2;
    }
    return dumpFacts(argv[1]);
}
