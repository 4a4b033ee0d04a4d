#include "abc/archive_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

#include "abc/ogawa_writer.h"
#include "abc/properties.h"

namespace abc {

namespace {

constexpr int32_t kLibraryVersion = 10812;  // the Alembic release whose layout this follows
constexpr double kAcyclicTimePerCycle = std::numeric_limits<double>::max() / 32.0;

template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), static_cast<const void*>(values.data()), out.size());
    return out;
}

template <typename T>
void put(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

void putString(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

// A finished child of a compound: its header and the entry its parent group lists.
struct WrittenProperty {
    PropertyHeader header;
    uint64_t entry = 0;
};

class ArchiveEncoder {
  public:
    explicit ArchiveEncoder(const ArchiveSpec& spec) : spec_(spec) {}

    std::vector<uint8_t> encode() {
        for (const ObjectSpec& o : spec_.objects) checkTree(o, 0);
        maxSamples_.assign(spec_.timeSamplings.size(), 0);
        uint64_t top = writeObjectGroup(spec_.objects, {});

        std::vector<uint64_t> root;
        std::vector<uint8_t> v;
        put<int32_t>(v, 0);  // archive layout version
        root.push_back(w_.addData(v));
        v.clear();
        put<int32_t>(v, kLibraryVersion);
        root.push_back(w_.addData(v));
        root.push_back(top);
        root.push_back(w_.addData(archiveMetaData()));
        root.push_back(w_.addData(timeSamplings()));
        root.push_back(w_.addData(nullptr, 0));  // no indexed metadata: every header carries its own
        return w_.finish(w_.addGroup(root));
    }

  private:
    void checkTree(const ObjectSpec& o, int depth) {
        if (depth > 200) throw Error("objects nested too deeply to write");
        if (o.name.empty() || o.name.find('/') != std::string::npos)
            throw Error("object name \"" + o.name + "\" is empty or contains '/'");
        if (o.timeSampling >= spec_.timeSamplings.size())
            throw Error("object " + o.name + " refers to a missing time sampling");
        for (const ObjectSpec& c : o.children) checkTree(c, depth + 1);
    }

    std::vector<uint8_t> archiveMetaData() const {
        MetaData md;
        if (spec_.framesPerTimeUnit) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%f", *spec_.framesPerTimeUnit);
            md.set("FramesPerTimeUnit", buf);
        }
        md.set("_ai_AlembicVersion", "Alembic 1.8.12 (layout written by Drapeon)");
        md.set("_ai_Application", spec_.application);
        if (!spec_.description.empty()) md.set("_ai_Description", spec_.description);
        for (const auto& [k, v] : spec_.extraMetaData) md.set(k, v);
        std::string s = md.serialize();
        return std::vector<uint8_t>(s.begin(), s.end());
    }

    std::vector<uint8_t> timeSamplings() const {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < spec_.timeSamplings.size(); ++i) {
            const TimeSampling& ts = spec_.timeSamplings[i];
            if (ts.storedTimes.empty()) throw Error("time sampling without times");
            put<uint32_t>(out, maxSamples_[i]);
            put<double>(out, ts.kind == TimeSampling::Kind::Acyclic ? kAcyclicTimePerCycle : ts.timePerCycle);
            put<uint32_t>(out, static_cast<uint32_t>(ts.storedTimes.size()));
            for (double t : ts.storedTimes) put<double>(out, t);
        }
        return out;
    }

    // One object's group: its properties, its children's groups, then the children's headers.
    uint64_t writeObjectGroup(const std::vector<ObjectSpec>& children,
                              const std::vector<WrittenProperty>& props) {
        std::vector<uint64_t> entries;
        entries.push_back(writeCompound(props));
        std::vector<uint8_t> headers;
        for (const ObjectSpec& c : children) {
            entries.push_back(writeObject(c));
            put<uint32_t>(headers, static_cast<uint32_t>(c.name.size()));
            putString(headers, c.name);
            std::string md = objectMetaData(c).serialize();
            put<uint8_t>(headers, 0xff);  // metadata stored inline
            put<uint32_t>(headers, static_cast<uint32_t>(md.size()));
            putString(headers, md);
        }
        headers.resize(headers.size() + 32, 0);  // content hashes of children and properties (unused)
        entries.push_back(w_.addData(headers));
        return w_.addGroup(entries);
    }

    static MetaData schemaMetaData(const char* schema, const char* compound, bool geometry) {
        MetaData md;
        md.set("schema", schema);
        if (geometry) md.set("schemaBaseType", "AbcGeom_GeomBase_v1");
        md.set("schemaObjTitle", std::string(schema) + ":" + compound);
        return md;
    }

    static MetaData objectMetaData(const ObjectSpec& o) {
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
        return {};
    }

    uint64_t writeObject(const ObjectSpec& o) {
        std::vector<WrittenProperty> props;
        switch (o.kind) {
            case ObjectSpec::Kind::Xform:
                props.push_back(writeXformSchema(o));
                break;
            case ObjectSpec::Kind::PolyMesh:
                props.push_back(writeMeshSchema(o));
                break;
            case ObjectSpec::Kind::Camera:
                props.push_back(writeCameraSchema(o));
                break;
            case ObjectSpec::Kind::Plain:
                break;
        }
        return writeObjectGroup(o.children, props);
    }

    // A compound: its children's entries, then their headers.
    uint64_t writeCompound(const std::vector<WrittenProperty>& props) {
        if (props.empty()) return 0;
        std::vector<uint64_t> entries;
        std::vector<uint8_t> headers;
        for (const WrittenProperty& p : props) {
            entries.push_back(p.entry);
            encodeHeader(headers, p.header);
        }
        entries.push_back(w_.addData(headers));
        return w_.addGroup(entries);
    }

    WrittenProperty compound(std::string name, MetaData md, const std::vector<WrittenProperty>& props) {
        WrittenProperty out;
        out.header.name = std::move(name);
        out.header.type = PropertyType::Compound;
        out.header.metaData = std::move(md);
        out.entry = writeCompound(props);
        return out;
    }

    static void encodeHeader(std::vector<uint8_t>& out, const PropertyHeader& h) {
        const uint32_t sizeHint = 2;  // every count as 32 bits
        uint32_t info = (sizeHint << 2) | (0xffu << 20);
        bool constant = false, firstLast = false;
        if (h.type != PropertyType::Compound) {
            info |= h.type == PropertyType::Scalar ? 1u : 2u;
            info |= uint32_t(h.pod) << 4;
            info |= uint32_t(h.extent) << 12;
            if (h.timeSamplingIndex != 0) info |= 0x100;
            constant = h.firstChanged == 0 && h.lastChanged == 0;
            firstLast = !constant && !(h.firstChanged == 1 && h.lastChanged + 1 == h.numSamples);
            if (firstLast) info |= 0x200;
            if (constant) info |= 0x800;
        }
        put<uint32_t>(out, info);
        if (h.type != PropertyType::Compound) {
            put<uint32_t>(out, h.numSamples);
            if (firstLast) {
                put<uint32_t>(out, h.firstChanged);
                put<uint32_t>(out, h.lastChanged);
            }
            if (h.timeSamplingIndex != 0) put<uint32_t>(out, h.timeSamplingIndex);
        }
        put<uint32_t>(out, static_cast<uint32_t>(h.name.size()));
        putString(out, h.name);
        std::string md = h.metaData.serialize();
        put<uint32_t>(out, static_cast<uint32_t>(md.size()));
        putString(out, md);
    }

    // A scalar or array property from its samples' bytes. Runs of identical samples after the
    // last change are not stored again.
    WrittenProperty dataProperty(std::string name, PropertyType type, Pod pod, uint8_t extent, MetaData md,
                                 uint32_t timeSampling, const std::vector<std::vector<uint8_t>>& samples) {
        WrittenProperty out;
        PropertyHeader& h = out.header;
        h.name = std::move(name);
        h.type = type;
        h.pod = pod;
        h.extent = extent;
        h.metaData = std::move(md);
        h.timeSamplingIndex = timeSampling;
        h.numSamples = static_cast<uint32_t>(samples.size());
        for (size_t i = 1; i < samples.size(); ++i) {
            if (samples[i] == samples[i - 1]) continue;
            if (h.firstChanged == 0) h.firstChanged = static_cast<uint32_t>(i);
            h.lastChanged = static_cast<uint32_t>(i);
        }
        if (timeSampling < maxSamples_.size() && maxSamples_[timeSampling] < h.numSamples)
            maxSamples_[timeSampling] = h.numSamples;

        std::vector<size_t> stored;
        if (!samples.empty()) stored.push_back(0);
        if (h.firstChanged > 0)
            for (size_t i = h.firstChanged; i <= h.lastChanged; ++i) stored.push_back(i);
        std::vector<uint64_t> entries;
        for (size_t i : stored) {
            const std::vector<uint8_t>& s = samples[i];
            std::vector<uint8_t> block;
            if (!s.empty() || type == PropertyType::Scalar) {
                block = ogawa::contentKey(s.data(), s.size());
                block.insert(block.end(), s.begin(), s.end());
            }
            entries.push_back(w_.addData(block));
            if (type == PropertyType::Array) entries.push_back(w_.addData(nullptr, 0));  // rank 1: implied
        }
        out.entry = w_.addGroup(entries);
        return out;
    }

    template <typename T>
    std::vector<WrittenProperty> geomParam(const std::string& name, const std::vector<GeomParamSpec<T>>& perSample,
                                           uint32_t ts, const char* interpretation) {
        const GeomParamSpec<T>& p = perSample.front();
        constexpr uint8_t extent = sizeof(T) / sizeof(float);
        static const char* scopes[] = {"con", "uni", "var", "vtx", "fvr", "con"};
        MetaData md;
        md.set("geoScope", scopes[static_cast<int>(p.scope)]);
        md.set("interpretation", interpretation);
        std::vector<std::vector<uint8_t>> values, indices;
        for (const GeomParamSpec<T>& sample : perSample) {
            values.push_back(bytesOf(sample.values));
            indices.push_back(bytesOf(sample.indices));
        }
        if (p.indices.empty()) return {dataProperty(name, PropertyType::Array, Pod::Float32, extent, md, ts, values)};
        for (const GeomParamSpec<T>& sample : perSample)
            for (uint32_t i : sample.indices)
                if (i >= sample.values.size())
                    throw Error("geometry parameter " + name + " has an index out of range");
        MetaData cmd = md;
        cmd.set("isGeomParam", "true");
        cmd.set("podName", "float32_t");
        cmd.set("podExtent", std::to_string(extent));
        std::vector<WrittenProperty> parts;
        parts.push_back(dataProperty(".vals", PropertyType::Array, Pod::Float32, extent, md, ts, values));
        parts.push_back(dataProperty(".indices", PropertyType::Array, Pod::Uint32, 1, {}, ts, indices));
        return {compound(name, cmd, parts)};
    }

    WrittenProperty writeMeshSchema(const ObjectSpec& o) {
        if (o.meshSamples.empty()) throw Error("mesh " + o.name + " has no samples");
        std::vector<std::vector<uint8_t>> p, fi, fc, bounds;
        for (const MeshSampleSpec& s : o.meshSamples) {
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
            double box[6] = {0, 0, 0, 0, 0, 0};
            for (size_t i = 0; i < s.positions.size(); ++i)
                for (int c = 0; c < 3; ++c) {
                    double v = s.positions[i][c];
                    if (i == 0 || v < box[c]) box[c] = v;
                    if (i == 0 || v > box[3 + c]) box[3 + c] = v;
                }
            bounds.push_back(bytesOf(std::vector<double>(box, box + 6)));
        }
        const uint32_t ts = o.timeSampling;
        const size_t n = o.meshSamples.size();
        std::vector<WrittenProperty> props;
        MetaData boxMd;
        boxMd.set("interpretation", "box");
        props.push_back(dataProperty(".selfBnds", PropertyType::Scalar, Pod::Float64, 6, boxMd, ts, bounds));
        MetaData pMd;
        pMd.set("geoScope", "vtx");
        pMd.set("interpretation", "point");
        props.push_back(dataProperty("P", PropertyType::Array, Pod::Float32, 3, pMd, ts, p));
        props.push_back(dataProperty(".faceIndices", PropertyType::Array, Pod::Int32, 1, {}, ts, fi));
        if (o.writeFaceCounts)
            props.push_back(dataProperty(".faceCounts", PropertyType::Array, Pod::Int32, 1, {}, ts, fc));
        if (!o.uvSamples.empty()) {
            if (o.uvSamples.size() != n) throw Error("mesh " + o.name + " needs one UV sample per mesh sample");
            for (auto& w : geomParam("uv", o.uvSamples, ts, "vector")) props.push_back(std::move(w));
        } else if (o.uvs) {
            for (auto& w : geomParam("uv", std::vector<UvSpec>(n, *o.uvs), ts, "vector")) props.push_back(std::move(w));
        }
        if (o.normals)
            for (auto& w : geomParam("N", std::vector<NormalSpec>(n, *o.normals), ts, "normal"))
                props.push_back(std::move(w));
        return compound(".geom", objectMetaData(o), props);
    }

    WrittenProperty writeXformSchema(const ObjectSpec& o) {
        std::vector<WrittenProperty> props;
        const uint32_t ts = o.timeSampling;
        std::vector<std::vector<uint8_t>> inherits, vals;
        std::vector<uint8_t> opCodes;
        bool identity = true;
        for (size_t i = 0; i < o.xformSamples.size(); ++i) {
            const XformSample& s = o.xformSamples[i];
            std::vector<uint8_t> codes;
            std::vector<double> channels;
            for (const XformOp& op : s.ops) {
                codes.push_back(static_cast<uint8_t>((static_cast<int>(op.type) << 4) | (op.hint & 0xf)));
                channels.insert(channels.end(), op.values.begin(), op.values.end());
            }
            if (i == 0)
                opCodes = codes;
            else if (codes != opCodes)
                throw Error("xform " + o.name + " changes its operations between samples");
            if (s.matrix() != Imath::M44d()) identity = false;
            inherits.push_back({static_cast<uint8_t>(s.inherits ? 1 : 0)});
            vals.push_back(bytesOf(channels));
        }
        if (!o.xformSamples.empty())
            props.push_back(dataProperty(".inherits", PropertyType::Scalar, Pod::Bool, 1, {}, ts, inherits));
        if (!opCodes.empty()) {
            if (opCodes.size() > 255) throw Error("xform " + o.name + " has too many operations");
            props.push_back(dataProperty(".ops", PropertyType::Scalar, Pod::Uint8,
                                         static_cast<uint8_t>(opCodes.size()), {}, 0, {opCodes}));
            size_t channels = vals[0].size() / sizeof(double);
            // Alembic keeps up to 255 channels in one scalar, more in an array.
            if (channels <= 255)
                props.push_back(dataProperty(".vals", PropertyType::Scalar, Pod::Float64,
                                             static_cast<uint8_t>(channels), {}, ts, vals));
            else
                props.push_back(dataProperty(".vals", PropertyType::Array, Pod::Float64, 1, {}, ts, vals));
        }
        if (!identity)
            props.push_back(
                dataProperty("isNotConstantIdentity", PropertyType::Scalar, Pod::Bool, 1, {}, 0, {{1}}));
        return compound(".xform", objectMetaData(o), props);
    }

    WrittenProperty writeCameraSchema(const ObjectSpec& o) {
        if (o.cameraSamples.empty()) throw Error("camera " + o.name + " has no samples");
        std::vector<std::vector<uint8_t>> core, channels;
        std::vector<uint8_t> opNames;
        size_t numOps = 0;
        for (size_t i = 0; i < o.cameraSamples.size(); ++i) {
            const CameraSample& s = o.cameraSamples[i];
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
                size_t need = op.type == FilmBackOp::Type::Matrix ? 9 : 2;
                if (op.values.size() != need)
                    throw Error("camera " + o.name + ": film-back operation with wrong values");
                names.push_back(op.type == FilmBackOp::Type::Translate ? 't'
                                : op.type == FilmBackOp::Type::Scale   ? 's'
                                                                       : 'm');
                putString(names, op.hint);
                names.push_back(0);
                ch.insert(ch.end(), op.values.begin(), op.values.end());
            }
            if (i == 0) {
                opNames = names;
                numOps = s.filmBackOps.size();
            } else if (names != opNames) {
                throw Error("camera " + o.name + " changes its film-back operations between samples");
            }
            channels.push_back(bytesOf(ch));
        }
        std::vector<WrittenProperty> props;
        props.push_back(
            dataProperty(".core", PropertyType::Scalar, Pod::Float64, 16, {}, o.timeSampling, core));
        if (numOps > 0) {
            if (numOps > 255 || channels[0].size() / 8 > 255)
                throw Error("camera " + o.name + " has too many film-back operations");
            props.push_back(dataProperty(".filmBackOps", PropertyType::Scalar, Pod::String,
                                         static_cast<uint8_t>(numOps), {}, 0, {opNames}));
            props.push_back(dataProperty(".filmBackChannels", PropertyType::Scalar, Pod::Float64,
                                         static_cast<uint8_t>(channels[0].size() / 8), {}, o.timeSampling,
                                         channels));
        }
        return compound(".geom", objectMetaData(o), props);
    }

    const ArchiveSpec& spec_;
    ogawa::Writer w_;
    std::vector<uint32_t> maxSamples_;
};

}  // namespace

uint32_t ArchiveSpec::addUniformTimeSampling(double timePerSample, double startTime) {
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
XformOp rotateOp(double ax, double ay, double az, double degrees) {
    return {XformOp::Type::Rotate, 0, {ax, ay, az, degrees}};
}
XformOp matrixOp(const Imath::M44d& m) {
    XformOp op{XformOp::Type::Matrix, 0, {}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) op.values.push_back(m[r][c]);
    return op;
}

std::vector<uint8_t> writeArchiveBytes(const ArchiveSpec& spec) {
    return ArchiveEncoder(spec).encode();
}

void writeArchive(const std::string& path, const ArchiveSpec& spec) {
    std::vector<uint8_t> bytes = writeArchiveBytes(spec);
    // Write beside the target and rename, so a failed write never leaves a half archive behind.
    std::string tmp = path + ".partial";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw Error("cannot write \"" + path + "\"");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(tmp.c_str());
            throw Error("cannot write \"" + path + "\"");
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw Error("cannot write \"" + path + "\"");
    }
}

}  // namespace abc
