/*
 * Implements the --scene mode of abcdump. runSceneDump parses the command line, looks up the
 * geometry path in the catalogue cache, loads the scene at the requested time and prints one JSON
 * object built by sceneDumpJson. Meshes are summarised rather than listed: element counts, sums of
 * positions, normals, UVs and triangle indices, and the first vertex, so that two dumps can be
 * compared cheaply. Numbers pass through number, which writes non-finite values as strings, and
 * names pass through string, which escapes them and replaces invalid UTF-8.
 */
#include "scene_dump.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "scene/alembic/geometry_catalogue_cache.h"
#include "scene/alembic/scene_loading.h"

namespace {

// Writes one value as a JSON number, or as a quoted word when it is not finite.
void number(std::ostream& out, double value) {
    // JSON has no NaN or infinity: they are written as strings, as the archive facts write them.
    if (std::isnan(value)) {
        out << "\"nan\"";
        return;
    }
    if (std::isinf(value)) {
        out << (value > 0 ? "\"inf\"" : "\"-inf\"");
        return;
    }
    char text[32];
    // %.17g prints enough significant digits for the text to read back as the same double, and 32
    // bytes hold the longest such form.
    std::snprintf(text, sizeof(text), "%.17g", value);
    out << text;
}

template <typename T>
void numbers(std::ostream& out, const T* values, size_t count) {
    out << '[';
    for (size_t i = 0; i < count; ++i) {
        if (i) out << ", ";
        number(out, static_cast<double>(values[i]));
    }
    out << ']';
}

// The length of the valid UTF-8 sequence at `i`, or 0.
size_t utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t code = 0;
    // Lead bytes C2 to DF start two-byte sequences, E0 to EF three-byte ones and F0 to F4
    // four-byte ones. C0, C1 and F5 and above could only give overlong or out-of-range codes, and
    // continuation bytes 80 to BF cannot start a sequence.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07u;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        // Each following byte must have the form 10xxxxxx, and each adds six bits to the code.
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Two-byte overlongs are already excluded by the C2 lower bound; three- and four-byte ones are
    // caught here, so E0 80 80, which decodes to 0, is rejected.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    // UTF-16 surrogate halves are not valid code points, and codes above U+10FFFF can still come
    // from an F4 lead.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

// A JSON string; object names come from files and need not be valid UTF-8: bad bytes become U+FFFD.
void string(std::ostream& out, const std::string& text) {
    out << '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // For a non-ASCII byte, a valid sequence is copied whole; otherwise only this byte is
        // replaced, and decoding resumes at the next byte.
        if (c >= 0x80) {
            const size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                out << "\\ufffd";
                ++i;
            } else {
                out << text.substr(i, length);
                i += length;
            }
            continue;
        }
        if (c == '"' || c == '\\') {
            out << '\\' << text[i];
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out << escaped;
        } else {
            out << text[i];
        }
        ++i;
    }
    out << '"';
}

void meshJson(std::ostream& out, const AlembicMesh& mesh) {
    // Sums accumulate in double rather than in the vertices' float type.
    double positionSum[3] = {}, uvSum[2] = {}, normalSum[3] = {}, wireSum[3] = {};
    for (const MeshVertex& v : mesh.vertices) {
        positionSum[0] += v.pos_x, positionSum[1] += v.pos_y, positionSum[2] += v.pos_z;
        normalSum[0] += v.normal_x, normalSum[1] += v.normal_y, normalSum[2] += v.normal_z;
        uvSum[0] += v.uv_x, uvSum[1] += v.uv_y;
    }
    for (const MeshVertex& v : mesh.wireframeVertices) {
        wireSum[0] += v.pos_x, wireSum[1] += v.pos_y, wireSum[2] += v.pos_z;
    }
    unsigned long long indexSum = 0;
    // The leading 0ull makes the whole addition unsigned 64-bit, so three large indices cannot
    // wrap before they join the sum.
    for (const MeshTriangle& t : mesh.triangles) indexSum += 0ull + t.v0 + t.v1 + t.v2;

    out << "{\"geometryPath\": ";
    string(out, mesh.geometryPath);
    out << ", \"loaded\": " << (mesh.loaded ? "true" : "false") << ", \"vertices\": " << mesh.vertices.size()
        << ", \"triangles\": " << mesh.triangles.size()
        << ", \"originalFaces\": " << mesh.originalFaces.size()
        << ", \"wireframeVertices\": " << mesh.wireframeVertices.size()
        << ", \"wireframeFaces\": " << mesh.wireframeFaces.size() << ", \"positionSum\": ";
    numbers(out, positionSum, 3);
    out << ", \"uvSum\": ";
    numbers(out, uvSum, 2);
    out << ", \"normalSum\": ";
    numbers(out, normalSum, 3);
    out << ", \"triangleIndexSum\": " << indexSum << ", \"wireframePositionSum\": ";
    numbers(out, wireSum, 3);
    // firstVertex is left out for a mesh without vertices.
    if (!mesh.vertices.empty()) {
        const MeshVertex& v = mesh.vertices.front();
        const float first[8] = {v.pos_x,    v.pos_y,    v.pos_z, v.normal_x,
                                v.normal_y, v.normal_z, v.uv_x,  v.uv_y};
        out << ", \"firstVertex\": ";
        numbers(out, first, 8);
    }
    out << '}';
}

void cameraJson(std::ostream& out, const AlembicCamera& camera) {
    out << "{\"valid\": " << (camera.valid ? "true" : "false") << ", \"position\": ";
    numbers(out, camera.position, 3);
    out << ", \"rotation\": ";
    numbers(out, camera.rotation, 3);
    out << ", \"fov\": ";
    number(out, camera.fov);
    out << ", \"viewMatrix\": ";
    numbers(out, camera.viewMatrix, 16);
    out << ", \"filmOffsetH\": ";
    number(out, camera.filmOffsetH);
    out << ", \"filmOffsetV\": ";
    number(out, camera.filmOffsetV);
    out << ", \"apertureX\": ";
    number(out, camera.apertureX);
    out << ", \"apertureY\": ";
    number(out, camera.apertureY);
    out << '}';
}

bool parseSeconds(const char* text, float& seconds) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // Rejects empty or partly numeric text, values outside double range, and NaN or infinity.
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    seconds = static_cast<float>(value);
    // A finite double can still overflow float (1e39 becomes infinity), so the result is checked
    // again after narrowing.
    return std::isfinite(seconds);
}

bool parseIndex(const char* text, int& index) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // long may be wider than int, so the range check keeps the cast below exact.
    if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    index = static_cast<int>(value);
    return true;
}

int usage(const std::string& problem) {
    std::cerr << "abcdump: " << problem
              << " (usage: abcdump --scene --time SECONDS [--geometry-index N] FILE.abc)" << std::endl;
    return 2;
}

}  // namespace

// Only the presence of --scene matters, not its position among the arguments.
bool isSceneDumpRequest(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scene") == 0) return true;
    }
    return false;
}

std::string sceneDumpJson(const AlembicScene& scene) {
    std::ostringstream out;
    out << "{\"meshLoaded\": " << (scene.meshLoaded ? "true" : "false")
        << ", \"cameraLoaded\": " << (scene.cameraLoaded ? "true" : "false") << ", \"mesh\": ";
    meshJson(out, scene.mesh);
    out << ", \"camera\": ";
    cameraJson(out, scene.camera);
    out << '}';
    return out.str();
}

int runSceneDump(int argc, char** argv) {
    const char* file = nullptr;
    bool haveTime = false;
    float seconds = 0.0f;
    int geometryIndex = 0;
    // Options may come in any order; --scene is skipped, and a repeated --time or --geometry-index
    // keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scene") continue;
        if (arg == "--time" || arg == "--geometry-index") {
            if (i + 1 >= argc) return usage(arg + " needs a value");
            // ++i consumes the value, so the loop does not read it again as a file name.
            const char* value = argv[++i];
            if (arg == "--time") {
                if (!parseSeconds(value, seconds))
                    return usage("--time is not a number of seconds: " + std::string(value));
                haveTime = true;
            } else if (!parseIndex(value, geometryIndex)) {
                return usage("--geometry-index is not an integer: " + std::string(value));
            }
        } else if (arg.rfind("--", 0) == 0) {
            return usage("unknown option " + arg);
        } else if (file) {
            return usage("more than one file given");
        } else {
            file = argv[i];
        }
    }
    // --time is required, while --geometry-index defaults to 0.
    if (!haveTime) return usage("--time is required");
    if (!file) return usage("no file given");

    // As a render driver does: the catalogue gives the path of the chosen entry; an index that
    // selects no entry loads without a path.
    const std::string geometryPath = GeometryCatalogueCache_GeometryPath(file, geometryIndex);
    SceneRequest request;
    request.filePath = file;
    request.time = seconds;
    request.geometryIndex = geometryIndex;
    // An empty catalogue path is passed as null; the request borrows geometryPath's buffer, so the
    // string must outlive LoadScene.
    request.geometryPath = geometryPath.empty() ? nullptr : geometryPath.c_str();
    AlembicScene scene;
    LoadScene(request, scene);
    // The exit status is 0 whatever the loaded flags in the JSON say.
    std::cout << sceneDumpJson(scene) << std::endl;
    return 0;
}
