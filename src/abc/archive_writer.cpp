/*
 * Turns an ArchiveSpec, a tree of object descriptions with their samples, into the bytes of an
 * Ogawa archive and writes them to a file. rawObject converts each object into a RawObject whose
 * schema compound is built by xformSchema, meshSchema or cameraSchema. Those builders check the
 * samples against each other and throw abc::Error on inconsistent input. writeArchiveBytes adds
 * the archive metadata, converts the whole tree, records for each time sampling the largest sample
 * count any property uses, and hands the result to encodeOgawa. writeArchive builds all bytes in
 * memory before touching the file system, then writes a temporary file and renames it into place.
 */
#include "abc/archive_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "abc/raw_archive.h"

namespace abc {

namespace {

using detail::rawCompound;
using detail::rawDataProperty;
using detail::RawObject;
using detail::RawProperty;

template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), static_cast<const void*>(values.data()), out.size());
    return out;
}

// Sets the keys that matchesSchema in the reader looks for; geometry schemas also name the
// geometry base type.
MetaData schemaMetaData(const char* schema, const char* compound, bool geometry) {
    MetaData md;
    md.set("schema", schema);
    if (geometry) md.set("schemaBaseType", "AbcGeom_GeomBase_v1");
    md.set("schemaObjTitle", std::string(schema) + ":" + compound);
    return md;
}

MetaData objectMetaData(const ObjectSpec& o) {
    switch (o.kind) {
        case ObjectSpec::Kind::Xform:
            return schemaMetaData("AbcGeom_Xform_v3", ".xform", false);
        case ObjectSpec::Kind::PolyMesh:
            return schemaMetaData("AbcGeom_PolyMesh_v1", ".geom", true);
        case ObjectSpec::Kind::Camera:
            return schemaMetaData("AbcGeom_Camera_v1", ".geom", false);
        case ObjectSpec::Kind::Plain:
            break;
    }
    // Plain objects get empty metadata and no schema compound.
    return {};
}

// UVs and normals: a plain array, or a compound of .vals and .indices, with one sample per mesh
// sample (repeats are stored once) so that every sample index reads them, as exporters write them.
template <typename T>
RawProperty geomParam(const std::string& name, const std::vector<GeomParamSpec<T>>& perSample, uint32_t ts,
                      const char* interpretation) {
    const GeomParamSpec<T>& p = perSample.front();
    // Components per element: 2 for a two-float UV, 3 for a three-float normal.
    constexpr uint8_t extent = sizeof(T) / sizeof(float);
    static const char* scopes[] = {"con", "uni", "var", "vtx", "fvr", "con"};
    MetaData md;
    // The scope's enum value indexes this table, so the table's order has to follow the enum's;
    // the sixth entry maps to "con".
    md.set("geoScope", scopes[static_cast<int>(p.scope)]);
    md.set("interpretation", interpretation);
    std::vector<std::vector<uint8_t>> values, indices;
    for (const GeomParamSpec<T>& sample : perSample) {
        // Every sample must share the first sample's scope and its indexed or unindexed form,
        // because one property layout covers all samples. Any mismatch throws before a property is
        // built.
        if (sample.scope != p.scope || sample.indices.empty() != p.indices.empty())
            throw Error("geometry parameter " + name + " changes its scope or form between samples");
        values.push_back(bytesOf(sample.values));
        indices.push_back(bytesOf(sample.indices));
    }
    // Without indices, the parameter is a plain array property under its own name.
    if (p.indices.empty())
        return rawDataProperty(name, PropertyType::Array, Pod::Float32, extent, md, ts, values);
    // Only the indexed form is range-checked: every index must address a value of its own sample.
    for (const GeomParamSpec<T>& sample : perSample)
        for (uint32_t i : sample.indices)
            if (i >= sample.values.size())
                throw Error("geometry parameter " + name + " has an index out of range");
    // The compound carries the parameter's metadata plus the keys that mark it as an indexed
    // geometry parameter. .vals keeps the scope and interpretation, while .indices has none.
    MetaData cmd = md;
    cmd.set("isGeomParam", "true");
    cmd.set("podName", "float32_t");
    cmd.set("podExtent", std::to_string(extent));
    std::vector<RawProperty> parts;
    parts.push_back(rawDataProperty(".vals", PropertyType::Array, Pod::Float32, extent, md, ts, values));
    parts.push_back(rawDataProperty(".indices", PropertyType::Array, Pod::Uint32, 1, {}, ts, indices));
    return rawCompound(name, cmd, std::move(parts));
}

RawProperty meshSchema(const ObjectSpec& o) {
    // A mesh needs at least one sample, and all its properties share o.timeSampling.
    if (o.meshSamples.empty()) throw Error("mesh " + o.name + " has no samples");
    std::vector<std::vector<uint8_t>> p, fi, fc, bounds;
    for (const MeshSampleSpec& s : o.meshSamples) {
        // Optional consistency check: counts must be non-negative and add up to the number of face
        // indices, and each index must address a position. Example: faceCounts {4, 3} needs
        // exactly 7 faceIndices, each below positions.size(). The sum is 64-bit, so many large
        // counts cannot overflow it.
        if (o.checkFaces) {
            int64_t sum = 0;
            for (int32_t c : s.faceCounts) {
                if (c < 0) throw Error("mesh " + o.name + " has a negative face count");
                sum += c;
            }
            if (sum != static_cast<int64_t>(s.faceIndices.size()))
                throw Error("mesh " + o.name + ": face counts do not add up to the face indices");
            for (int32_t i : s.faceIndices)
                if (i < 0 || static_cast<size_t>(i) >= s.positions.size())
                    throw Error("mesh " + o.name + " has a face index out of range");
        }
        p.push_back(bytesOf(s.positions));
        fi.push_back(bytesOf(s.faceIndices));
        fc.push_back(bytesOf(s.faceCounts));
        // The bounds are min x, y, z followed by max x, y, z. The first position seeds both, and a
        // sample with no positions keeps a box of six zeros.
        std::vector<double> box(6, 0.0);
        for (size_t i = 0; i < s.positions.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                double v = s.positions[i][c];
                if (i == 0 || v < box[c]) box[c] = v;
                if (i == 0 || v > box[3 + c]) box[3 + c] = v;
            }
        bounds.push_back(bytesOf(box));
    }
    const uint32_t ts = o.timeSampling;
    const size_t n = o.meshSamples.size();
    std::vector<RawProperty> props;
    MetaData boxMd;
    boxMd.set("interpretation", "box");
    // .selfBnds is a scalar of six doubles per sample.
    props.push_back(rawDataProperty(".selfBnds", PropertyType::Scalar, Pod::Float64, 6, boxMd, ts, bounds));
    MetaData pMd;
    pMd.set("geoScope", "vtx");
    pMd.set("interpretation", "point");
    props.push_back(rawDataProperty("P", PropertyType::Array, Pod::Float32, 3, pMd, ts, p));
    props.push_back(rawDataProperty(".faceIndices", PropertyType::Array, Pod::Int32, 1, {}, ts, fi));
    // .faceCounts is left out when writeFaceCounts is false.
    if (o.writeFaceCounts)
        props.push_back(rawDataProperty(".faceCounts", PropertyType::Array, Pod::Int32, 1, {}, ts, fc));
    // Per-sample UVs must match the mesh sample count; otherwise a single UV spec is repeated for
    // every sample. Normals are always repeated from one spec.
    if (!o.uvSamples.empty()) {
        if (o.uvSamples.size() != n) throw Error("mesh " + o.name + " needs one UV sample per mesh sample");
        props.push_back(geomParam("uv", o.uvSamples, ts, "vector"));
    } else if (o.uvs) {
        props.push_back(geomParam("uv", std::vector<UvSpec>(n, *o.uvs), ts, "vector"));
    }
    if (o.normals) props.push_back(geomParam("N", std::vector<NormalSpec>(n, *o.normals), ts, "normal"));
    return rawCompound(".geom", objectMetaData(o), std::move(props));
}

RawProperty xformSchema(const ObjectSpec& o) {
    std::vector<RawProperty> props;
    const uint32_t ts = o.timeSampling;
    std::vector<std::vector<uint8_t>> inherits, vals;
    std::vector<uint8_t> opCodes;
    bool identity = true;
    for (size_t i = 0; i < o.xformSamples.size(); ++i) {
        const XformSample& s = o.xformSamples[i];
        std::vector<uint8_t> codes;
        std::vector<double> channels;
        for (const XformOp& op : s.ops) {
            // Each op is one byte: its type in the high four bits and the low four bits of its
            // hint. Example: type 2 with hint 1 gives 0x21, and a hint above 15 loses its upper
            // bits.
            codes.push_back(static_cast<uint8_t>((static_cast<int>(op.type) << 4) | (op.hint & 0xf)));
            channels.insert(channels.end(), op.values.begin(), op.values.end());
        }
        // The op list is stored once, so every sample must repeat the first sample's codes.
        if (i == 0)
            opCodes = codes;
        else if (codes != opCodes)
            throw Error("xform " + o.name + " changes its operations between samples");
        // One sample whose composed matrix differs from the identity is enough to write
        // isNotConstantIdentity.
        if (s.matrix() != Imath::M44d()) identity = false;
        inherits.push_back({static_cast<uint8_t>(s.inherits ? 1 : 0)});
        vals.push_back(bytesOf(channels));
        // Every sample must have as many channel values as the first, since .vals has one fixed
        // extent.
        if (vals.back().size() != vals.front().size())
            throw Error("xform " + o.name + " changes its number of values between samples");
    }
    // An xform without samples gets no .inherits, .ops or .vals, only an empty compound.
    if (!o.xformSamples.empty())
        props.push_back(rawDataProperty(".inherits", PropertyType::Scalar, Pod::Bool, 1, {}, ts, inherits));
    if (!opCodes.empty()) {
        if (opCodes.size() > 255) throw Error("xform " + o.name + " has too many operations");
        // .ops is constant: one sample under time sampling 0, with the op count as its uint8
        // extent, which is why more than 255 ops are refused.
        props.push_back(rawDataProperty(".ops", PropertyType::Scalar, Pod::Uint8,
                                        static_cast<uint8_t>(opCodes.size()), {}, 0, {opCodes}));
        size_t channels = vals[0].size() / sizeof(double);
        // Alembic keeps up to 255 channels in one scalar, more in an array.
        if (channels > 0 && channels <= 255)
            props.push_back(rawDataProperty(".vals", PropertyType::Scalar, Pod::Float64,
                                            static_cast<uint8_t>(channels), {}, ts, vals));
        else if (channels > 255)
            props.push_back(rawDataProperty(".vals", PropertyType::Array, Pod::Float64, 1, {}, ts, vals));
    }
    if (!identity)
        props.push_back(
            rawDataProperty("isNotConstantIdentity", PropertyType::Scalar, Pod::Bool, 1, {}, 0, {{1}}));
    return rawCompound(".xform", objectMetaData(o), std::move(props));
}

RawProperty cameraSchema(const ObjectSpec& o) {
    if (o.cameraSamples.empty()) throw Error("camera " + o.name + " has no samples");
    std::vector<std::vector<uint8_t>> core, channels;
    std::vector<uint8_t> opNames;
    size_t numOps = 0;
    for (size_t i = 0; i < o.cameraSamples.size(); ++i) {
        const CameraSample& s = o.cameraSamples[i];
        // The 16 core values, in this fixed order, form each sample's .core scalar.
        std::vector<double> v = {s.focalLength,
                                 s.horizontalAperture,
                                 s.horizontalFilmOffset,
                                 s.verticalAperture,
                                 s.verticalFilmOffset,
                                 s.lensSqueezeRatio,
                                 s.overscanLeft,
                                 s.overscanRight,
                                 s.overscanTop,
                                 s.overscanBottom,
                                 s.fStop,
                                 s.focusDistance,
                                 s.shutterOpen,
                                 s.shutterClose,
                                 s.nearClippingPlane,
                                 s.farClippingPlane};
        core.push_back(bytesOf(v));
        std::vector<uint8_t> names;
        std::vector<double> ch;
        for (const FilmBackOp& op : s.filmBackOps) {
            // A matrix film-back op needs 9 values; translate and scale need 2.
            size_t need = op.type == FilmBackOp::Type::Matrix ? 9 : 2;
            if (op.values.size() != need)
                throw Error("camera " + o.name + ": film-back operation with wrong values");
            // Each op name is a type letter ('t', 's' or 'm'), then its hint, then a zero byte.
            // For example, a scale op with hint "ab" adds 's', 'a', 'b', 0.
            names.push_back(op.type == FilmBackOp::Type::Translate ? 't'
                            : op.type == FilmBackOp::Type::Scale   ? 's'
                                                                   : 'm');
            names.insert(names.end(), op.hint.begin(), op.hint.end());
            names.push_back(0);
            ch.insert(ch.end(), op.values.begin(), op.values.end());
        }
        // Sample 0's names become the stored op list, and later samples must match them byte for
        // byte.
        if (i == 0) {
            opNames = names;
            numOps = s.filmBackOps.size();
        } else if (names != opNames) {
            throw Error("camera " + o.name + " changes its film-back operations between samples");
        }
        channels.push_back(bytesOf(ch));
    }
    std::vector<RawProperty> props;
    props.push_back(
        rawDataProperty(".core", PropertyType::Scalar, Pod::Float64, 16, {}, o.timeSampling, core));
    if (numOps > 0) {
        // The op count and the channel count (bytes / 8, one double each) each become a uint8
        // extent, so neither may exceed 255.
        if (numOps > 255 || channels[0].size() / 8 > 255)
            throw Error("camera " + o.name + " has too many film-back operations");
        // .filmBackOps is constant: one sample under time sampling 0. .filmBackChannels follows
        // the camera's time sampling.
        props.push_back(rawDataProperty(".filmBackOps", PropertyType::Scalar, Pod::String,
                                        static_cast<uint8_t>(numOps), {}, 0, {opNames}));
        props.push_back(rawDataProperty(".filmBackChannels", PropertyType::Scalar, Pod::Float64,
                                        static_cast<uint8_t>(channels[0].size() / 8), {}, o.timeSampling,
                                        channels));
    }
    return rawCompound(".geom", objectMetaData(o), std::move(props));
}

RawObject rawObject(const ObjectSpec& o, size_t numTimeSamplings, int depth) {
    // Refuses nesting beyond depth 200 (top-level objects are depth 0). This bounds the recursion
    // and keeps written trees within the 256 levels kMaxObjectDepth allows when reading.
    if (depth > 200) throw Error("objects nested too deeply to write");
    // Each object's time sampling index is checked against the spec's list before its schema is
    // built.
    if (o.timeSampling >= numTimeSamplings)
        throw Error("object " + o.name + " refers to a missing time sampling");
    RawObject out;
    out.name = o.name;
    out.metaData = objectMetaData(o);
    switch (o.kind) {
        case ObjectSpec::Kind::Xform:
            out.properties.push_back(xformSchema(o));
            break;
        case ObjectSpec::Kind::PolyMesh:
            out.properties.push_back(meshSchema(o));
            break;
        case ObjectSpec::Kind::Camera:
            out.properties.push_back(cameraSchema(o));
            break;
        case ObjectSpec::Kind::Plain:
            break;
    }
    for (const ObjectSpec& c : o.children) out.children.push_back(rawObject(c, numTimeSamplings, depth + 1));
    return out;
}

// Finds, for each time sampling, the largest numSamples of any data property using it, searching
// compounds recursively. Properties with an index outside the list are skipped.
void countSamples(const std::vector<RawProperty>& props, std::vector<uint32_t>& maxSamples) {
    for (const RawProperty& p : props) {
        if (p.header.type == PropertyType::Compound) {
            countSamples(p.children, maxSamples);
        } else if (p.header.timeSamplingIndex < maxSamples.size()) {
            uint32_t& m = maxSamples[p.header.timeSamplingIndex];
            if (m < p.header.numSamples) m = p.header.numSamples;
        }
    }
}

void countSamples(const RawObject& o, std::vector<uint32_t>& maxSamples) {
    countSamples(o.properties, maxSamples);
    for (const RawObject& c : o.children) countSamples(c, maxSamples);
}

}  // namespace

uint32_t ArchiveSpec::addUniformTimeSampling(double timePerSample, double startTime) {
    // Rejects a step that is zero, negative, NaN or infinite, and a non-finite start. Returns the
    // new sampling's index, which objects then refer to.
    if (!(timePerSample > 0.0) || !std::isfinite(timePerSample) || !std::isfinite(startTime))
        throw Error("a uniform time sampling needs a positive, finite step");
    TimeSampling ts;
    ts.kind = TimeSampling::Kind::Uniform;
    ts.timePerCycle = timePerSample;
    ts.storedTimes = {startTime};
    timeSamplings.push_back(ts);
    return static_cast<uint32_t>(timeSamplings.size() - 1);
}

XformOp translateOp(double x, double y, double z) {
    return {XformOp::Type::Translate, 0, {x, y, z}};
}
XformOp scaleOp(double x, double y, double z) {
    return {XformOp::Type::Scale, 0, {x, y, z}};
}
// Four values: the axis, then the angle in degrees.
XformOp rotateOp(double ax, double ay, double az, double degrees) {
    return {XformOp::Type::Rotate, 0, {ax, ay, az, degrees}};
}
XformOp matrixOp(const Imath::M44d& m) {
    XformOp op{XformOp::Type::Matrix, 0, {}};
    // Sixteen values row by row, from m[0][0] to m[3][3].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) op.values.push_back(m[r][c]);
    return op;
}

std::vector<uint8_t> writeArchiveBytes(const ArchiveSpec& spec) {
    detail::RawArchive raw;
    raw.timeSamplings = spec.timeSamplings;
    if (spec.framesPerTimeUnit) {
        char buf[64];
        // %f prints six decimals, so 24 becomes "24.000000".
        std::snprintf(buf, sizeof buf, "%f", *spec.framesPerTimeUnit);
        raw.metaData.set("FramesPerTimeUnit", buf);
    }
    raw.metaData.set("_ai_AlembicVersion", "Alembic 1.8.12 (layout written by Drapeon)");
    raw.metaData.set("_ai_Application", spec.application);
    if (!spec.description.empty()) raw.metaData.set("_ai_Description", spec.description);
    // Extra entries are set after the standard keys.
    for (const auto& [k, v] : spec.extraMetaData) raw.metaData.set(k, v);
    for (const ObjectSpec& o : spec.objects)
        raw.top.children.push_back(rawObject(o, spec.timeSamplings.size(), 0));
    // Sized to the number of time samplings before counting, so countSamples can index it
    // directly.
    raw.maxSamples.assign(raw.timeSamplings.size(), 0);
    countSamples(raw.top, raw.maxSamples);
    return detail::encodeOgawa(raw);
}

namespace {

// What the system said about the last failed file operation.
std::string systemReason() {
    // A failed stream operation need not set errno; when it is 0, a generic reason is used.
    return errno != 0 ? std::strerror(errno) : "the write failed";
}

}  // namespace

void writeArchive(const std::string& path, const ArchiveSpec& spec) {
    std::vector<uint8_t> bytes = writeArchiveBytes(spec);
    // Cleared so an errno left by an earlier, unrelated call is not reported for this write.
    // Encoding has already finished, so a spec error never creates the temporary file.
    errno = 0;
    // Write beside the target and rename, so a failed write never leaves a half archive behind.
    std::string tmp = path + ".partial";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw Error(path, systemReason());
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the check makes a failure to flush the last bytes count as a write
        // failure.
        out.close();
        if (!out) {
            // The reason is saved before remove, which may itself change errno.
            const std::string reason = systemReason();
            std::remove(tmp.c_str());
            throw Error(path, reason);
        }
    }
    // Only a completely written file is renamed onto path; the target is untouched until then.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string reason = systemReason();
        std::remove(tmp.c_str());
        throw Error(path, reason);
    }
}

}  // namespace abc
