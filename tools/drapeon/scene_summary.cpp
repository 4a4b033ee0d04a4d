/*
 * Builds a SceneSummary from an Alembic archive, then uses it for render checks, mesh lookups and
 * the `info` reports. summarizeScene opens the archive and reads its metadata. It walks the object
 * tree (up to a cap) to collect cameras, whether each mesh has UVs, other objects and the overall
 * animated time range. It then asks the effect's geometry enumeration for the mesh list and joins
 * the UV flags to it by path. The check and lookup functions only read the finished summary and
 * throw CliError or UsageError describing what the file holds. The text and JSON formatters pass
 * archive names through printable or jsonString, and convert the time range to plate frames with
 * the archive-time inverse.
 */
#include "drapeon/scene_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "abc/archive.h"
#include "abc/camera.h"
#include "abc/poly_mesh.h"
#include "abc/xform.h"
#include "drapeon/cli_error.h"
#include "drapeon/sequence/archive_time.h"
#include "drapeon/sequence/comp_time.h"
#include "scene/alembic/geometry_enumeration.h"
#include "scene/alembic/object_walk.h"

namespace cli {
namespace {

// Also the number of entries handed to the geometry enumeration to fill, so meshes beyond it do
// not appear in the summary.
constexpr int kMaxMeshes = 64;  // as many as the effect lists
// Objects past this count are neither classified nor counted toward the time range; the walk
// simply stops.
constexpr size_t kMaxObjectsWalked = 1'000'000;
// Caps only the listed names; cameras, meshes and transforms met after the list is full are still
// recorded.
constexpr size_t kMaxOtherListed = 50;

// Names from an archive are someone else's bytes: keep control characters off the terminal.
std::string printable(const std::string& s) {
    std::string out;
    // Only bytes below 0x20 and 0x7f are replaced; bytes from 0x80 up pass unchanged, so UTF-8
    // names survive intact: "a\tb" prints as "a?b".
    for (unsigned char c : s) out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    return out;
}

// Merges an object's first and last sample times into the summary's running range, e.g. a camera
// at 1–2 s and a mesh at 0.5–1.5 s give 0.5–2 s.
void widenTimeRange(SceneSummary& s, const abc::TimeSampling& ts, size_t samples) {
    if (samples < 2) return;  // a constant object has no time range of its own
    const double t0 = ts.sampleTime(0), t1 = ts.sampleTime(samples - 1);
    // The first animated object sets both ends outright; merging with the 0.0 defaults would pull
    // the start of a scene that begins at 1 s down to 0.
    if (!s.hasTimeRange) {
        s.startTime = t0;
        s.endTime = t1;
        s.hasTimeRange = true;
    } else {
        s.startTime = std::min(s.startTime, t0);
        s.endTime = std::max(s.endTime, t1);
    }
}

std::string plural(size_t n, const char* word) {
    // "1 camera", "0 cameras", "3 samples".
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Copy a well-formed UTF-8 sequence; anything else becomes U+FFFD, so the JSON stays valid.
            const int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above
            // 0xF4 would go past U+10FFFF; the whole sequence must also end within the string.
            bool ok = len > 0 && c >= 0xC2 && c <= 0xF4 && i + static_cast<size_t>(len) <= s.size();
            // Each following byte must be a continuation byte, bit pattern 10xxxxxx.
            for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
            if (ok) {
                out.append(s, i, static_cast<size_t>(len));
                // Advances past the copied continuation bytes; the loop's ++i completes the step,
                // e.g. "é" as C3 A9 moves i by two.
                i += static_cast<size_t>(len) - 1;
            } else {
                // Only the bad byte is replaced and the next byte is examined afresh, so each
                // stray continuation byte gets its own replacement character.
                out += "\xEF\xBF\xBD";
            }
        }
    }
    return out + "\"";
}

std::string number(double v) {
    std::ostringstream s;
    // Ten significant digits in default notation: 24 prints as "24" and 24000/1001 as
    // "23.97602398".
    s.precision(10);
    s << v;
    return s.str();
}

// JSON has no NaN or infinity; a damaged file's values become null.
std::string jsonNumber(double v) {
    return std::isfinite(v) ? number(v) : "null";
}

}  // namespace

SceneSummary summarizeScene(const std::string& path) {
    SceneSummary s;
    s.file = path;
    // Keyed by Alembic full names ("/a/b") so the enumeration's paths can be matched once their
    // "ABC" prefix is dropped.
    std::map<std::string, bool> meshHasUVs;
    std::error_code ec;
    // The error_code overloads do not throw: a path that cannot be examined reads as not existing
    // and is reported as missing.
    if (!std::filesystem::exists(path, ec)) throw CliError("scene " + path + " does not exist");
    if (std::filesystem::is_directory(path, ec))
        throw CliError("scene " + path + " is a folder, not an .abc file");
    // Any abc::Error escaping the walk, including from opening the archive, becomes a CliError
    // carrying the library's reason.
    try {
        const abc::Archive archive = abc::Archive::open(path);
        s.application = archive.metaData().get("_ai_Application");
        s.framesPerTimeUnit = archive.metaData().get("FramesPerTimeUnit");
        s.source = readSourceApplication(archive.metaData());
        char* end = nullptr;
        const double fps = std::strtod(s.framesPerTimeUnit.c_str(), &end);
        // The whole metadata value must be the number: "24" gives 24, but "24fps" is refused
        // because end stops at 'f'. An empty value is refused explicitly, and the rate must lie
        // within the accepted range.
        if (!s.framesPerTimeUnit.empty() && *end == '\0' && fps >= kMinFramesPerSecond &&
            fps <= kMaxFramesPerSecond)
            s.recordedFps = fps;

        size_t walked = 0;
        // The state handed down: the most samples of any transform above the object, so that a
        // camera moved by an animated transform counts as animated.
        walkObjects(archive.top(), size_t{0}, [&](const abc::Object& object, size_t& samplesAbove) {
            // Stop ends the whole walk, not just this branch.
            if (++walked > kMaxObjectsWalked) return WalkStep::Stop;
            // The archive's root object is not classified or listed, but its children are still
            // visited.
            if (object.fullName() != "/") {
                try {
                    if (object.isCamera()) {
                        const abc::Camera camera(object);
                        SceneCamera listed;
                        listed.path = object.fullName();
                        // For example, a single-sample camera under a 48-sample transform is
                        // listed with 48 samples, and lensAnimated stays false.
                        listed.samples = std::max(camera.numSamples(), samplesAbove);
                        listed.lensAnimated = camera.numSamples() > 1;
                        try {
                            // A camera with no samples keeps the default-constructed lens.
                            if (camera.numSamples() > 0)
                                listed.lens = camera.read(abc::SampleSelector::atIndex(0));
                        } catch (const abc::Error&) {
                            // Listed with the default lens; the effect falls back the same way.
                        }
                        s.cameras.push_back(listed);
                        // Only the camera's own samples widen the range; an animating parent
                        // transform adds its range when it is visited itself.
                        widenTimeRange(s, camera.timeSampling(), camera.numSamples());
                    } else if (object.isPolyMesh()) {
                        const abc::PolyMesh mesh(object);
                        // Only the UV flag is kept here; which meshes are listed comes from the
                        // enumeration below.
                        meshHasUVs[object.fullName()] = mesh.uvs().has_value();
                        widenTimeRange(s, mesh.timeSampling(), mesh.numSamples());
                    } else if (object.isXform()) {
                        const abc::Xform xform(object);
                        // Raises the count seen by this transform's descendants, so an animated
                        // parent marks every camera beneath it as animated.
                        samplesAbove = std::max(samplesAbove, xform.numSamples());
                        widenTimeRange(s, xform.timeSampling(), xform.numSamples());
                    } else if (s.otherObjects.size() < kMaxOtherListed) {
                        const std::string schema = object.schema();
                        s.otherObjects.push_back(object.fullName() +
                                                 (schema.empty() ? "" : " (" + schema + ")"));
                    }
                } catch (const abc::Error&) {
                    // A damaged object is left out here; the effect skips it the same way.
                }
            }
            // Descends below cameras and meshes too, so objects nested under them are still found.
            return WalkStep::Descend;
        });
    } catch (const abc::Error& e) {
        throw CliError("cannot read scene " + path + ": " + e.reason());
    }

    std::vector<GeometryEntry> entries(kMaxMeshes);
    // n is the number of entries the enumeration filled; only those are read.
    const int n = AlembicLoader_EnumerateGeometry(path.c_str(), entries.data(), kMaxMeshes);
    for (int i = 0; i < n; ++i) {
        const GeometryEntry& e = entries[static_cast<size_t>(i)];
        // The effect lists paths from the archive's top object ("ABC/a/b"); shown as Alembic's own
        // object paths ("/a/b"), like the cameras.
        std::string path(e.path, strnlen(e.path, sizeof e.path));
        // Erasing three characters keeps the slash: "ABC/a/b" becomes "/a/b".
        if (path.starts_with("ABC/")) path.erase(0, 3);
        const auto uvs = meshHasUVs.find(path);
        // Indices start at 1 because 0 means all meshes combined. A mesh the walk never reached,
        // for example one past the cap or one that failed to read, is reported as having no UVs.
        s.meshes.push_back({i + 1, path, e.vertexCount, e.faceCount, uvs != meshHasUVs.end() && uvs->second});
    }
    return s;
}

void checkSceneRenderable(const SceneSummary& scene) {
    // Only called when throwing, so the description is built only for the error. It names at most
    // five other objects and adds "..." when there are more.
    auto has = [&] {
        std::string out = std::to_string(scene.meshes.size()) +
                          (scene.meshes.size() == 1 ? " polygon mesh" : " polygon meshes");
        out += ", " + plural(scene.cameras.size(), "camera");
        if (!scene.otherObjects.empty()) {
            out += ", other objects:";
            for (size_t i = 0; i < scene.otherObjects.size() && i < 5; ++i)
                out += " " + printable(scene.otherObjects[i]);
            if (scene.otherObjects.size() > 5) out += " ...";
        }
        return out;
    };
    // Meshes are checked first, so a file with neither meshes nor cameras reports the missing
    // mesh.
    if (scene.meshes.empty())
        throw CliError("scene " + scene.file + " has no polygon mesh (it has " + has() + ")");
    if (scene.cameras.empty())
        throw CliError("scene " + scene.file + " has no camera (it has " + has() + ")");
}

namespace {

// "1 /a/b, 2 /c/d": the meshes with the Geometry Index of each, for messages.
std::string meshList(const SceneSummary& scene) {
    std::string list;
    for (const SceneMesh& m : scene.meshes)
        list += (list.empty() ? "" : ", ") + std::to_string(m.index) + " " + printable(m.path);
    return list;
}

}  // namespace

// Returns the first mesh whose path matches in either form; otherwise throws with the full mesh
// list.
int geometryIndexOfPath(const SceneSummary& scene, const std::string& path) {
    for (const SceneMesh& m : scene.meshes) {
        // "ABC/a/b", as the effect's own list writes it, names the same mesh as "/a/b".
        if (m.path == path || "ABC" + m.path == path) return m.index;
    }
    throw UsageError("--geometry: scene " + scene.file + " has no mesh \"" + printable(path) +
                     "\" (its meshes: " + meshList(scene) + ")");
}

void checkGeometryIndex(const SceneSummary& scene, int index) {
    // Accepts 0 through the mesh count: with 3 meshes, 0 to 3 pass and 4 or -1 throw with the
    // list.
    if (index >= 0 && static_cast<size_t>(index) <= scene.meshes.size()) return;
    throw UsageError("--geometry-index " + std::to_string(index) + ": scene " + scene.file + " has " +
                     std::to_string(scene.meshes.size()) + (scene.meshes.size() == 1 ? " mesh" : " meshes") +
                     " (0 = all combined, " + meshList(scene) + ")");
}

namespace {

// The rate plate frames are counted at when nothing else says: the archive's, else the default.
double summaryFps(const SceneSummary& scene) {
    // Both formatters use this, so the text and JSON reports give the same plate frames.
    return scene.recordedFps.value_or(24.0);
}

}  // namespace

std::string formatSceneText(const SceneSummary& scene) {
    std::ostringstream o;
    o << scene.file << "\n";
    o << "  written by: " << (scene.application.empty() ? "(not recorded)" : printable(scene.application))
      << "\n";
    o << "  frames per second: "
      << (scene.recordedFps ? number(*scene.recordedFps) : "(not recorded; renders use 24 unless --fps)")
      << "\n";
    if (scene.hasTimeRange) {
        const double fps = summaryFps(scene);
        // The ends are given for a plate starting at frame 1. For example, 1 s to 2 s at 24 fps
        // with no Blender shift gives plate frames 25 to 49.
        o << "  time range: " << number(scene.startTime) << " s to " << number(scene.endTime) << " s"
          << " (plate frames " << number(plateFrameOfArchiveTime(scene.startTime, fps, scene.source, 1))
          << " to " << number(plateFrameOfArchiveTime(scene.endTime, fps, scene.source, 1)) << " at "
          << number(fps) << " fps, for a plate numbered from 1)\n";
    } else {
        o << "  time range: none (nothing is animated)\n";
    }
    o << "  meshes (--geometry-index N; 0 = all combined):\n";
    if (scene.meshes.empty()) o << "    (none)\n";
    for (const SceneMesh& m : scene.meshes)
        o << "    " << m.index << "  " << printable(m.path) << "  " << m.vertexCount << " vertices, "
          << m.faceCount << " faces, " << (m.hasUVs ? "UVs" : "no UVs") << "\n";
    o << "  cameras:\n";
    if (scene.cameras.empty()) o << "    (none)\n";
    for (const SceneCamera& c : scene.cameras) {
        const abc::CameraSample& l = c.lens;
        // "(animated)" follows samples, which include a parent transform's; the lens note follows
        // only the camera's own samples.
        o << "    " << printable(c.path) << "  " << plural(c.samples, "sample")
          << (c.samples > 1 ? " (animated)" : "") << "\n      focal length " << number(l.focalLength)
          << " mm, aperture " << number(l.horizontalAperture) << " x " << number(l.verticalAperture)
          << " cm, film offset " << number(l.horizontalFilmOffset) << ", " << number(l.verticalFilmOffset)
          << " cm" << (c.lensAnimated ? " (first sample; the lens is animated)" : "") << "\n";
    }
    if (!scene.otherObjects.empty()) {
        o << "  other objects:\n";
        for (const std::string& x : scene.otherObjects) o << "    " << printable(x) << "\n";
    }
    return o.str();
}

std::string formatSceneJson(const SceneSummary& scene) {
    std::ostringstream o;
    o << "{\n  \"file\": " << jsonString(scene.file) << ",\n";
    o << "  \"application\": " << jsonString(scene.application) << ",\n";
    o << "  \"frames_per_time_unit\": " << jsonString(scene.framesPerTimeUnit) << ",\n";
    // Null when the metadata value is missing or not an accepted rate; frames_per_time_unit still
    // carries the raw text.
    o << "  \"fps\": " << (scene.recordedFps ? jsonNumber(*scene.recordedFps) : "null") << ",\n";
    if (scene.hasTimeRange) {
        const double fps = summaryFps(scene);
        o << "  \"time_range\": [" << jsonNumber(scene.startTime) << ", " << jsonNumber(scene.endTime)
          << "],\n";
        o << "  \"plate_frames\": ["
          << jsonNumber(plateFrameOfArchiveTime(scene.startTime, fps, scene.source, 1)) << ", "
          << jsonNumber(plateFrameOfArchiveTime(scene.endTime, fps, scene.source, 1)) << "],\n";
    } else {
        o << "  \"time_range\": null,\n  \"plate_frames\": null,\n";
    }
    o << "  \"meshes\": [";
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const SceneMesh& m = scene.meshes[i];
        o << (i ? ",\n" : "\n") << "    {\"index\": " << m.index << ", \"path\": " << jsonString(m.path)
          << ", \"vertices\": " << m.vertexCount << ", \"faces\": " << m.faceCount
          << ", \"uvs\": " << (m.hasUVs ? "true" : "false") << "}";
    }
    // The closing bracket goes on its own line only after entries, so an empty list prints as
    // "[]".
    o << (scene.meshes.empty() ? "" : "\n  ") << "],\n  \"cameras\": [";
    for (size_t i = 0; i < scene.cameras.size(); ++i) {
        const SceneCamera& c = scene.cameras[i];
        const abc::CameraSample& l = c.lens;
        o << (i ? ",\n" : "\n") << "    {\"path\": " << jsonString(c.path) << ", \"samples\": " << c.samples
          << ", \"focal_length_mm\": " << jsonNumber(l.focalLength) << ", \"aperture_cm\": ["
          << jsonNumber(l.horizontalAperture) << ", " << jsonNumber(l.verticalAperture)
          << "], \"film_offset_cm\": [" << jsonNumber(l.horizontalFilmOffset) << ", "
          << jsonNumber(l.verticalFilmOffset)
          << "], \"lens_animated\": " << (c.lensAnimated ? "true" : "false") << "}";
    }
    o << (scene.cameras.empty() ? "" : "\n  ") << "],\n  \"other_objects\": [";
    for (size_t i = 0; i < scene.otherObjects.size(); ++i)
        o << (i ? ", " : "") << jsonString(scene.otherObjects[i]);
    o << "]\n}\n";
    return o.str();
}

}  // namespace cli
