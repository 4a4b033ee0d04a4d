/*
 * Holds the shared steps for reaching an Alembic archive: an optional probe, opening it, taking
 * the top object, reading the writer's metadata, and building object paths.
 */
#include "scene/alembic/archive_opening.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

SourceApplication readSourceApplication(const abc::MetaData& metaData) {
    SourceApplication source;
    for (const auto& [key, value] : metaData.entries()) {
        if (key == "_ai_Application") {
            source.application = value;
        } else if (key == "FramesPerTimeUnit") {
            // A repeated key overwrites the earlier value. strtod gives 0 for text with no leading
            // number.
            source.frameRate = std::strtod(value.c_str(), nullptr);
        }
    }
    source.blender = source.application.find("Blender") != std::string::npos;
    source.cinema4d = source.application.find("Cinema4D") != std::string::npos;
    return source;
}

float blenderAdjustedTime(float seconds, const SourceApplication& source) {
    if (!source.blender) return seconds;
    double rate = source.frameRate;
    if (!(std::isfinite(rate) && rate > 0.0)) rate = 24.0;
    // For example, a Blender file at 24 frames per second read at 2 s is sampled at 2 + 1/24,
    // about 2.0417 s.
    return static_cast<float>(seconds + 1.0 / rate);
}

bool probeFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

std::optional<OpenedArchive> openArchive(const char* path, bool probe) {
    if (probe && !probeFile(path)) return std::nullopt;
    abc::Archive archive = abc::Archive::open(path);
    abc::Object top = archive.top();
    if (!top.valid()) return std::nullopt;
    return OpenedArchive{std::move(archive), std::move(top)};
}

std::string childPath(const std::string& parentPath, const std::string& name) {
    // For example, parent "a" and name "b" give "a/b"; an empty parent gives the name alone.
    return parentPath.empty() ? name : parentPath + "/" + name;
}
