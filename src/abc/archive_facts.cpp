/*
 * Produces a JSON summary of an archive by walking its object tree depth first and writing one
 * line per object. Each mesh, transform and camera adds a member with its time sampling plus the
 * counts, sums and first values of its first and last samples. Two readers of the same file can
 * then be compared by their output text. Failures are contained at two levels: guarded turns a
 * failing part into an "error" member, and archiveFactsJson turns any other failure into an
 * "openError" object. Numbers are printed with 17 significant digits, and NaN or infinity as
 * strings.
 */
#include "abc/archive_facts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "abc/camera.h"
#include "abc/poly_mesh.h"
#include "abc/xform.h"

namespace abc {

namespace {

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// JSON has no NaN or infinity: those are written as strings, as the reference tool writes them.
std::string num(double v) {
    if (std::isnan(v)) return "\"nan\"";
    if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
    char buf[32];
    // %.17g gives enough digits to read back the same double (0.1 prints as 0.10000000000000001),
    // so sums from different readers compare exactly.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string numList(const double* v, size_t n) {
    std::string out = "[";
    for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + num(v[i]);
    return out + "]";
}

std::string scopeName(GeometryScope scope) {
    switch (scope) {
        case GeometryScope::Constant:
            return "constant";
        case GeometryScope::Uniform:
            return "uniform";
        case GeometryScope::Varying:
            return "varying";
        case GeometryScope::Vertex:
            return "vertex";
        case GeometryScope::FaceVarying:
            return "facevarying";
        case GeometryScope::Unknown:
            break;
    }
    return "unknown";
}

// Lists the times of the first three samples and, when there are more than three, the last two.
// Example: n = 5 gives times of samples 0, 1 and 2 and lastTimes of 3 and 4; with n = 4, sample 2
// appears in both lists.
std::string timeJson(const TimeSampling& ts, size_t n) {
    std::string out = "{\"numSamples\":" + std::to_string(n) + ",\"times\":[";
    for (size_t i = 0; i < std::min<size_t>(n, 3); ++i) out += (i ? "," : "") + num(ts.sampleTime(i));
    out += "]";
    if (n > 3) out += ",\"lastTimes\":[" + num(ts.sampleTime(n - 2)) + "," + num(ts.sampleTime(n - 1)) + "]";
    return out + "}";
}

// Zero or one sample yields just index 0; otherwise the first and last index. At most two samples
// per schema are therefore read.
std::vector<size_t> firstAndLast(size_t n) {
    if (n <= 1) return {0};
    return {0, n - 1};
}

// Runs `body`, or reports its failure as an "error" member.
std::string guarded(const std::function<std::string()>& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        return "\"error\":" + quote(e.what());
    }
}

// Sums each of the N components over all values in double. T must support v[c] for every c below
// N.
template <typename T, size_t N>
std::string sums(const std::vector<T>& values) {
    double s[N] = {};
    for (const T& v : values)
        for (size_t c = 0; c < N; ++c) s[c] += v[c];
    return numList(s, N);
}

// Sums integer arrays in double, so large index arrays cannot overflow an integer accumulator.
template <typename I>
double intSum(const std::vector<I>& values) {
    double s = 0;
    for (I v : values) s += static_cast<double>(v);
    return s;
}

std::string meshJson(const Object& object) {
    PolyMesh mesh(object);
    std::string out =
        "\"mesh\":{\"positionsTime\":" + timeJson(mesh.timeSampling(), mesh.numSamples()) + ",\"samples\":[";
    bool first = true;
    // Each sample becomes {"index":i,...}. A failed read leaves {"index":i,"error":...}, so the
    // other sample is still reported.
    for (size_t index : firstAndLast(mesh.numSamples())) {
        out += first ? "{" : ",{";
        first = false;
        out += "\"index\":" + std::to_string(index) + ",";
        out += guarded([&] {
            PolyMeshSample s = mesh.read(SampleSelector::atIndex(index));
            std::string o;
            const auto& p = *s.positions;
            o += "\"positions\":" + std::to_string(p.size()) + ",\"positionSum\":" + sums<Imath::V3f, 3>(p);
            // firstPosition is written only for a non-empty array. Example: positions (1,2,3) and
            // (4,5,6) give positions 2, positionSum [5,7,9] and firstPosition [1,2,3].
            if (!p.empty()) {
                double f[3] = {p[0].x, p[0].y, p[0].z};
                o += ",\"firstPosition\":" + numList(f, 3);
            }
            if (s.faceCounts)
                o += ",\"faceCounts\":" + std::to_string(s.faceCounts->size()) +
                     ",\"faceCountSum\":" + num(intSum(*s.faceCounts));
            if (s.faceIndices)
                o += ",\"faceIndices\":" + std::to_string(s.faceIndices->size()) +
                     ",\"faceIndexSum\":" + num(intSum(*s.faceIndices));
            return o;
        });
        out += "}";
    }
    out += "]";
    if (mesh.uvs()) {
        const GeomParamV2f& uv = *mesh.uvs();
        out += ",\"uv\":{\"scope\":\"" + scopeName(uv.scope()) +
               "\",\"indexed\":" + (uv.isIndexed() ? "true" : "false") + ",";
        out += guarded([&] {
            // UVs are read as stored, values and indices separately, and only at sample 0.
            IndexedSample<Imath::V2f> s = uv.readIndexed(SampleSelector::atIndex(0));
            return "\"vals\":" + std::to_string(s.values.size()) +
                   ",\"valSum\":" + sums<Imath::V2f, 2>(s.values) +
                   ",\"indices\":" + std::to_string(s.indices.size()) +
                   ",\"indexSum\":" + num(intSum(s.indices));
        });
        out += "}";
    }
    if (mesh.normals()) {
        const GeomParamV3f& n = *mesh.normals();
        out += ",\"normals\":{\"scope\":\"" + scopeName(n.scope()) +
               "\",\"indexed\":" + (n.isIndexed() ? "true" : "false") + ",";
        out += guarded([&] {
            // Normals are expanded to one value per element, at sample 0 only. The x, y and z of
            // every normal go into one total, and each normal's three components are added in
            // float before widening.
            std::vector<Imath::V3f> e = n.readExpanded(SampleSelector::atIndex(0));
            double total = 0;
            for (const auto& v : e) total += static_cast<double>(v.x + v.y + v.z);
            return "\"expanded\":" + std::to_string(e.size()) + ",\"expandedSum\":" + num(total);
        });
        out += "}";
    }
    return out + "}";
}

std::string xformJson(const Object& object) {
    Xform xform(object);
    std::string out = "\"xform\":{\"time\":" + timeJson(xform.timeSampling(), xform.numSamples()) +
                      ",\"constantIdentity\":" + (xform.isConstantIdentity() ? "true" : "false") +
                      ",\"samples\":[";
    bool first = true;
    for (size_t index : firstAndLast(xform.numSamples())) {
        out += first ? "{" : ",{";
        first = false;
        out += "\"index\":" + std::to_string(index) + ",";
        out += guarded([&] {
            XformSample s = xform.read(SampleSelector::atIndex(index));
            Imath::M44d m = s.matrix();
            // The matrix is written row by row as 16 numbers, starting at m[0][0].
            return std::string("\"inherits\":") + (s.inherits ? "true" : "false") +
                   ",\"ops\":" + std::to_string(s.ops.size()) + ",\"matrix\":" + numList(&m[0][0], 16);
        });
        out += "}";
    }
    return out + "]}";
}

std::string cameraJson(const Object& object) {
    Camera camera(object);
    std::string out =
        "\"camera\":{\"time\":" + timeJson(camera.timeSampling(), camera.numSamples()) + ",\"samples\":[";
    bool first = true;
    for (size_t index : firstAndLast(camera.numSamples())) {
        out += first ? "{" : ",{";
        first = false;
        out += "\"index\":" + std::to_string(index) + ",";
        out += guarded([&] {
            CameraSample s = camera.read(SampleSelector::atIndex(index));
            // Only the lens, film back and clipping values are reported; the sample's other core
            // fields are left out.
            return "\"focalLength\":" + num(s.focalLength) +
                   ",\"horizontalAperture\":" + num(s.horizontalAperture) +
                   ",\"horizontalFilmOffset\":" + num(s.horizontalFilmOffset) +
                   ",\"verticalAperture\":" + num(s.verticalAperture) +
                   ",\"verticalFilmOffset\":" + num(s.verticalFilmOffset) +
                   ",\"nearClipping\":" + num(s.nearClippingPlane) +
                   ",\"farClipping\":" + num(s.farClippingPlane);
        });
        out += "}";
    }
    return out + "]}";
}

void walk(const Object& object, const std::string& path, std::vector<std::string>& lines) {
    // Depth first, parent before children; paths start at "ABC" and add each child's name.
    std::string line = "  {\"path\":" + quote(path) + ",\"schema\":" + quote(object.schema());
    std::string schemaPart;
    // Schema reading is guarded, but a failure in numChildren() or child() below propagates and
    // turns the whole summary into an openError.
    if (object.isPolyMesh())
        schemaPart = guarded([&] { return meshJson(object); });
    else if (object.isXform())
        schemaPart = guarded([&] { return xformJson(object); });
    else if (object.isCamera())
        schemaPart = guarded([&] { return cameraJson(object); });
    // Objects of other schemas get no schema member, only path, schema and children.
    if (!schemaPart.empty()) line += "," + schemaPart;
    line += ",\"children\":" + std::to_string(object.numChildren()) + "}";
    lines.push_back(std::move(line));
    for (size_t i = 0; i < object.numChildren(); ++i) {
        Object child = object.child(i);
        walk(child, path + "/" + child.name(), lines);
    }
}

}  // namespace

std::string archiveFactsJson(const std::string& path, const std::string& label, std::string* openError) {
    // Cleared first, so a successful call always leaves it empty.
    if (openError) openError->clear();
    std::string head = "{\"file\":" + quote(label);
    try {
        Archive archive = Archive::open(path);
        std::vector<std::string> lines;
        walk(archive.top(), "ABC", lines);
        // A sorted copy of the archive metadata. The sort is stable so duplicate keys keep their
        // stored order, and two writers that order keys differently produce the same
        // archiveMetadata string.
        auto entries = archive.metaData().entries();
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::string* app = archive.metaData().find("_ai_Application");
        std::string out =
            head + ",\"format\":\"" + (archive.format() == ContainerFormat::Ogawa ? "ogawa" : "hdf5") + "\"";
        // A missing _ai_Application is reported as "Unknown", and a missing FramesPerTimeUnit as
        // an empty string.
        out += ",\"application\":" + quote(app ? *app : "Unknown");
        out += ",\"framesPerTimeUnit\":" + quote(archive.metaData().get("FramesPerTimeUnit"));
        out += ",\"archiveMetadata\":" + quote(MetaData(entries).serialize());
        out += ",\"numTimeSamplings\":" + std::to_string(archive.numTimeSamplings()) + ",\"objects\":[\n";
        // Object lines are separated by a comma and newline, with no comma after the last.
        for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
        return out + "]}";
    } catch (const Error& e) {
        // The caller named the file; the reason alone says what is wrong with it.
        if (openError) *openError = e.reason();
        return head + ",\"openError\":" + quote(e.reason()) + "}";
    } catch (const std::exception& e) {
        if (openError) *openError = e.what();
        return head + ",\"openError\":" + quote(e.what()) + "}";
    }
}

}  // namespace abc
