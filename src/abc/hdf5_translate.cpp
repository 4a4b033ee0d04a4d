// Reads the HDF5 layout of Alembic archives through the HDF5 C library: objects are groups (with
// their top compound in ".prop"), a property NAME is described by attributes "NAME.info" and
// "NAME.meta" on its compound's group, sample 0 is "NAME.smp0" beside them and later samples are
// in the group "NAME.smpi" (scalars as attributes, arrays as datasets).
#include "abc/hdf5_translate.h"

#include <hdf5.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "abc/raw_archive.h"

namespace abc::detail {

namespace {

// The HDF5 library as Debian builds it is not thread-safe.
std::mutex& hdf5Mutex() {
    // Created on first use. translateHdf5 holds this lock for a whole translation, so the HDF5
    // calls in this file never overlap.
    static std::mutex m;
    return m;
}

// Bounds the recursion of both object() and compound(). Both share one depth counter, so object
// and property nesting count together.
constexpr int kMaxDepth = 200;
// Time sampling indices are probed from 1 up to this bound.
constexpr uint32_t kMaxTimeSamplings = 100000;

// Owns one HDF5 identifier and closes it with the matching close function. Negative ids, which
// HDF5 returns on failure, are never closed. Copying is deleted so each id is closed once.
class Handle {
  public:
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    ~Handle() {
        if (id_ >= 0) close_(id_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    hid_t get() const { return id_; }
    bool valid() const { return id_ >= 0; }

  private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

// H5Aexists returns a negative value on failure, which is treated as absent just like zero.
bool attributeExists(hid_t loc, const std::string& name) {
    return H5Aexists(loc, name.c_str()) > 0;
}

bool linkExists(hid_t loc, const std::string& name) {
    return H5Lexists(loc, name.c_str(), H5P_DEFAULT) > 0;
}

// Every sample read is bounded by maxBytes before its buffer is allocated.
struct Limits {
    uint64_t maxBytes;  // the most one sample may expand to
};

// Native memory types make HDF5 convert from the stored type during the read. Bool is read as
// uint8. Strings never reach this function; other pods throw.
hid_t nativeType(Pod pod) {
    switch (pod) {
        case Pod::Bool:
        case Pod::Uint8:
            return H5T_NATIVE_UINT8;
        case Pod::Int8:
            return H5T_NATIVE_INT8;
        case Pod::Uint16:
            return H5T_NATIVE_UINT16;
        case Pod::Int16:
            return H5T_NATIVE_INT16;
        case Pod::Uint32:
            return H5T_NATIVE_UINT32;
        case Pod::Int32:
            return H5T_NATIVE_INT32;
        case Pod::Uint64:
            return H5T_NATIVE_UINT64;
        case Pod::Int64:
            return H5T_NATIVE_INT64;
        case Pod::Float32:
            return H5T_NATIVE_FLOAT;
        case Pod::Float64:
            return H5T_NATIVE_DOUBLE;
        default:
            throw Error("HDF5 archive: unsupported data type");
    }
}

// Divides instead of multiplying, so the bound check cannot overflow. Example: maxBytes 1000 and
// elementBytes 8 allow at most 125 points, so 126 throws. When elementBytes is 0 the check is
// skipped.
uint64_t pointsIn(hid_t space, const Limits& limits, size_t elementBytes) {
    hssize_t n = H5Sget_simple_extent_npoints(space);
    if (n < 0) throw Error("HDF5 archive: unreadable data space");
    if (elementBytes != 0 && static_cast<uint64_t>(n) > limits.maxBytes / elementBytes)
        throw Error("HDF5 archive: sample larger than the file could hold");
    return static_cast<uint64_t>(n);
}

// Strings of an attribute or dataset, each followed by a NUL, as Ogawa stores them.
std::vector<uint8_t> readStrings(hid_t obj, bool isAttribute, const Limits& limits) {
    Handle type(isAttribute ? H5Aget_type(obj) : H5Dget_type(obj), H5Tclose);
    Handle space(isAttribute ? H5Aget_space(obj) : H5Dget_space(obj), H5Sclose);
    if (!type.valid() || !space.valid() || H5Tget_class(type.get()) != H5T_STRING)
        throw Error("HDF5 archive: string property without strings");
    // Strings are bounded by one pointer's size per point.
    uint64_t n = pointsIn(space.get(), limits, sizeof(char*));
    std::vector<uint8_t> out;
    // With variable-length strings HDF5 allocates each one. They are copied out and then released
    // with H5Dvlen_reclaim. A null pointer still yields an empty string with its NUL.
    if (H5Tis_variable_str(type.get()) > 0) {
        std::vector<char*> ptrs(n, nullptr);
        herr_t rc = isAttribute ? H5Aread(obj, type.get(), ptrs.data())
                                : H5Dread(obj, type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, ptrs.data());
        if (rc < 0) throw Error("HDF5 archive: unreadable strings");
        for (char* p : ptrs) {
            if (p) out.insert(out.end(), p, p + std::strlen(p));
            out.push_back(0);
        }
        H5Dvlen_reclaim(type.get(), space.get(), H5P_DEFAULT, ptrs.data());
        return out;
    }
    // With fixed-width strings each slot is width bytes and need not be terminated. strnlen stops
    // at width, so "abc" padded to 8 gives "abc" plus one NUL.
    size_t width = H5Tget_size(type.get());
    // Width 0 is rejected before it is used as a divisor.
    if (width == 0 || n > limits.maxBytes / width)
        throw Error("HDF5 archive: strings larger than the file could hold");
    std::vector<char> buf(n * width);
    herr_t rc = isAttribute ? H5Aread(obj, type.get(), buf.data())
                            : H5Dread(obj, type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data());
    if (rc < 0) throw Error("HDF5 archive: unreadable strings");
    for (uint64_t i = 0; i < n; ++i) {
        const char* s = buf.data() + i * width;
        out.insert(out.end(), s, s + strnlen(s, width));
        out.push_back(0);
    }
    return out;
}

// Scalar samples are attributes. A zero-point space returns an empty vector without reading.
std::vector<uint8_t> readAttributeSample(hid_t loc, const std::string& name, Pod pod, const Limits& limits) {
    Handle attr(H5Aopen(loc, name.c_str(), H5P_DEFAULT), H5Aclose);
    if (!attr.valid()) throw Error("HDF5 archive: missing sample " + name);
    if (pod == Pod::String) return readStrings(attr.get(), true, limits);
    Handle space(H5Aget_space(attr.get()), H5Sclose);
    uint64_t n = pointsIn(space.get(), limits, podBytes(pod));
    std::vector<uint8_t> out(n * podBytes(pod));
    if (n > 0 && H5Aread(attr.get(), nativeType(pod), out.data()) < 0)
        throw Error("HDF5 archive: unreadable sample " + name);
    return out;
}

std::vector<uint8_t> readDatasetSample(hid_t loc, const std::string& name, Pod pod, const Limits& limits) {
    Handle set(H5Dopen2(loc, name.c_str(), H5P_DEFAULT), H5Dclose);
    if (!set.valid()) throw Error("HDF5 archive: missing sample " + name);
    if (pod == Pod::String) return readStrings(set.get(), false, limits);
    Handle space(H5Dget_space(set.get()), H5Sclose);
    // A dataset with a null dataspace stands for an empty sample.
    if (H5Sget_simple_extent_type(space.get()) == H5S_NULL) return {};
    uint64_t n = pointsIn(space.get(), limits, podBytes(pod));
    std::vector<uint8_t> out(n * podBytes(pod));
    if (n > 0 && H5Dread(set.get(), nativeType(pod), H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data()) < 0)
        throw Error("HDF5 archive: unreadable sample " + name);
    return out;
}

// An absent or unopenable attribute yields an empty string, not an error. Only trailing NULs are
// stripped; NULs between several strings stay.
std::string readStringAttribute(hid_t loc, const std::string& name, const Limits& limits) {
    if (!attributeExists(loc, name)) return {};
    Handle attr(H5Aopen(loc, name.c_str(), H5P_DEFAULT), H5Aclose);
    if (!attr.valid()) return {};
    std::vector<uint8_t> s = readStrings(attr.get(), true, limits);
    std::string out(s.begin(), s.end());
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
}

template <typename T>
std::vector<T> readNumbers(hid_t loc, const std::string& name, hid_t type, size_t maxCount) {
    // Accepts 1 to maxCount values. An empty attribute or a longer one throws.
    Handle attr(H5Aopen(loc, name.c_str(), H5P_DEFAULT), H5Aclose);
    if (!attr.valid()) throw Error("HDF5 archive: missing " + name);
    Handle space(H5Aget_space(attr.get()), H5Sclose);
    hssize_t n = H5Sget_simple_extent_npoints(space.get());
    if (n < 1 || static_cast<size_t>(n) > maxCount) throw Error("HDF5 archive: malformed " + name);
    std::vector<T> out(static_cast<size_t>(n));
    if (H5Aread(attr.get(), type, out.data()) < 0) throw Error("HDF5 archive: unreadable " + name);
    return out;
}

// Names of a group's attributes or links, in creation order when the file kept it.
std::vector<std::string> attributeNames(hid_t loc) {
    std::vector<std::string> names;
    auto collect = [](hid_t, const char* name, const H5A_info_t*, void* data) -> herr_t {
        static_cast<std::vector<std::string>*>(data)->emplace_back(name);
        return 0;
    };
    // Iterating by creation order fails when the file did not track it. The partial list is then
    // cleared and names are taken in name order.
    if (H5Aiterate2(loc, H5_INDEX_CRT_ORDER, H5_ITER_INC, nullptr, collect, &names) < 0) {
        names.clear();
        H5Aiterate2(loc, H5_INDEX_NAME, H5_ITER_INC, nullptr, collect, &names);
    }
    return names;
}

std::vector<std::string> linkNames(hid_t loc) {
    std::vector<std::string> names;
    auto collect = [](hid_t, const char* name, const H5L_info_t*, void* data) -> herr_t {
        static_cast<std::vector<std::string>*>(data)->emplace_back(name);
        return 0;
    };
    // The same creation-order-then-name fallback as attributeNames, applied to links.
    if (H5Literate(loc, H5_INDEX_CRT_ORDER, H5_ITER_INC, nullptr, collect, &names) < 0) {
        names.clear();
        H5Literate(loc, H5_INDEX_NAME, H5_ITER_INC, nullptr, collect, &names);
    }
    return names;
}

// Pads to at least four digits: 7 gives "0007", 12345 stays "12345". 16 bytes hold any uint32.
std::string sampleName(uint32_t index) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u", index);
    return buf;
}

class Translator {
  public:
    explicit Translator(Limits limits) : limits_(limits) {}

    // Each attribute ending in ".info" names one property, in attributeNames order. Others such as
    // ".meta" or ".smp0" are skipped, and so is a bare ".info".
    std::vector<RawProperty> compound(hid_t group, int depth) {
        if (depth > kMaxDepth) throw Error("HDF5 archive: properties nested too deeply");
        std::vector<RawProperty> out;
        for (const std::string& attr : attributeNames(group)) {
            const std::string suffix = ".info";
            if (attr.size() <= suffix.size() ||
                attr.compare(attr.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            out.push_back(property(group, attr.substr(0, attr.size() - suffix.size()), depth));
        }
        return out;
    }

    // Object metadata comes from the ".prop.meta" attribute on the object's own group. Properties
    // come from the ".prop" group, and every other child group becomes a child object; links to
    // non-groups are ignored.
    RawObject object(hid_t group, const std::string& name, int depth) {
        if (depth > kMaxDepth) throw Error("HDF5 archive: objects nested too deeply");
        RawObject o;
        o.name = name;
        o.metaData = MetaData::parse(readStringAttribute(group, ".prop.meta", limits_));
        if (linkExists(group, ".prop")) {
            Handle props(H5Gopen2(group, ".prop", H5P_DEFAULT), H5Gclose);
            if (props.valid()) o.properties = compound(props.get(), depth + 1);
        }
        for (const std::string& child : linkNames(group)) {
            if (child == ".prop") continue;
            H5O_info_t info;
            if (H5Oget_info_by_name2(group, child.c_str(), &info, H5O_INFO_BASIC, H5P_DEFAULT) < 0 ||
                info.type != H5O_TYPE_GROUP)
                continue;
            Handle g(H5Gopen2(group, child.c_str(), H5P_DEFAULT), H5Gclose);
            // A child that is a group but cannot be opened is an error, whereas an unopenable
            // .prop is skipped.
            if (!g.valid()) throw Error("HDF5 archive: cannot open object " + child);
            o.children.push_back(object(g.get(), child, depth + 1));
        }
        return o;
    }

  private:
    RawProperty property(hid_t group, const std::string& name, int depth) {
        // The info record holds 1 to 5 words. A single word equal to 0 marks a compound.
        std::vector<uint32_t> info = readNumbers<uint32_t>(group, name + ".info", H5T_NATIVE_UINT32, 5);
        MetaData md = MetaData::parse(readStringAttribute(group, name + ".meta", limits_));
        if (info.size() == 1 && info[0] == 0) {
            std::vector<RawProperty> children;
            // A compound without its own group gets no children.
            if (linkExists(group, name)) {
                Handle sub(H5Gopen2(group, name.c_str(), H5P_DEFAULT), H5Gclose);
                if (sub.valid()) children = compound(sub.get(), depth + 1);
            }
            return rawCompound(name, md, std::move(children));
        }
        RawProperty p;
        PropertyHeader& h = p.header;
        h.name = name;
        h.metaData = md;
        // The low two bits give the property type: 1 is scalar, any other value is array.
        uint32_t ptype = info[0] & 0x3;
        h.type = ptype == 1 ? PropertyType::Scalar : PropertyType::Array;  // 3: an array of scalar shape
        // Bits 2 to 5 give the pod. Values above Wstring, Float16 and Wstring itself are refused.
        uint32_t pod = (info[0] & 0x3c) >> 2;
        if (pod > static_cast<uint32_t>(Pod::Wstring) || pod == static_cast<uint32_t>(Pod::Float16) ||
            pod == static_cast<uint32_t>(Pod::Wstring))
            throw Error("HDF5 archive: unsupported data type in " + name);
        h.pod = static_cast<Pod>(pod);
        // Bits 8 to 15 give the extent, and zero is refused.
        h.extent = static_cast<uint8_t>((info[0] & 0xff00) >> 8);
        if (h.extent == 0) throw Error("HDF5 archive: degenerate extent in " + name);
        const bool hasTimeSampling = (info[0] & 0x40) != 0, noRepeats = (info[0] & 0x80) != 0;
        size_t used = 1;
        // With the time-sampling flag and more than one word, the last word is the sampling index
        // and is counted as used.
        if (hasTimeSampling && info.size() > 1) {
            h.timeSamplingIndex = info.back();
            ++used;
        }
        // Example without the flag: info {h, 10, 2, 7} gives 10 samples, first changed 2, last
        // changed 7. With only 2 or 3 words and the no-repeats flag, samples 1 to n-1 are all
        // stored.
        if (info.size() > used) {
            h.numSamples = info[1];
            if (info.size() >= 4) {
                h.firstChanged = info[2];
                h.lastChanged = info[3];
            } else if (noRepeats && h.numSamples > 0) {
                h.firstChanged = 1;
                h.lastChanged = h.numSamples - 1;
            }
        } else {
            // With the header word alone, the count is inferred from whether .smp0 exists: as an
            // attribute for scalars, as a link for arrays.
            const std::string smp0 = name + ".smp0";
            bool present =
                h.type == PropertyType::Scalar ? attributeExists(group, smp0) : linkExists(group, smp0);
            h.numSamples = present ? 1 : 0;
        }
        // Requires firstChanged ≤ lastChanged ≤ numSamples; anything else is rejected as corrupt.
        if (h.firstChanged > h.lastChanged || h.lastChanged > h.numSamples)
            throw Error("HDF5 archive: corrupt sampling information for " + name);
        // Raised to 1 because .smp0 already holds sample 0.
        if (h.firstChanged == 0 && h.lastChanged > 0) h.firstChanged = 1;  // sample 0 is always stored
        if (h.numSamples == 0) return p;

        auto read = [&](hid_t loc, const std::string& sample) {
            return h.type == PropertyType::Scalar ? readAttributeSample(loc, sample, h.pod, limits_)
                                                  : readDatasetSample(loc, sample, h.pod, limits_);
        };
        // stored[0] is sample 0 and stored[k] is sample firstChanged + k - 1. Example: first 2,
        // last 4 reads .smp0, then "0002", "0003" and "0004" from the .smpi group.
        p.stored.push_back(read(group, name + ".smp0"));
        if (h.firstChanged > 0) {
            Handle later(H5Gopen2(group, (name + ".smpi").c_str(), H5P_DEFAULT), H5Gclose);
            if (!later.valid()) throw Error("HDF5 archive: missing samples of " + name);
            for (uint32_t i = h.firstChanged; i <= h.lastChanged; ++i)
                p.stored.push_back(read(later.get(), sampleName(i)));
        }
        return p;
    }

    Limits limits_;
};

// Attributes are stored uncompressed, so none can hold more values than the file has bytes.
std::vector<TimeSampling> readTimeSamplings(hid_t file, uint64_t fileSize) {
    // Each double takes 8 bytes, so the count is capped at fileSize / 8 + 1 and at 2^24. Example:
    // an 800-byte file allows 101 times.
    const size_t maxTimes = static_cast<size_t>(std::min<uint64_t>(fileSize / 8 + 1, 1u << 24));
    // Index 0 is the identity sampling and is not read from the file. Further samplings are probed
    // from 1 and stop at the first missing "N.time".
    std::vector<TimeSampling> out{TimeSampling{}};
    for (uint32_t i = 1; i < kMaxTimeSamplings; ++i) {
        const std::string base = std::to_string(i);
        if (!attributeExists(file, base + ".time")) break;
        TimeSampling ts;
        ts.storedTimes = readNumbers<double>(file, base + ".time", H5T_NATIVE_DOUBLE, maxTimes);
        // When absent, the time per cycle defaults to 1.0 and the samples per cycle default to 1.
        ts.timePerCycle = attributeExists(file, base + ".ttpc")
                              ? readNumbers<double>(file, base + ".ttpc", H5T_NATIVE_DOUBLE, 1)[0]
                              : 1.0;
        uint32_t perCycle = attributeExists(file, base + ".tspc")
                                ? readNumbers<uint32_t>(file, base + ".tspc", H5T_NATIVE_UINT32, 1)[0]
                                : 1;
        // A perCycle that differs from the stored count gives Acyclic, except that one stored time
        // with perCycle 1 gives Uniform. Otherwise perCycle 1 gives Uniform and more gives Cyclic.
        // Example: times {0, 0.5}, perCycle 2, ttpc 1.0 is Cyclic.
        if (ts.timePerCycle == std::numeric_limits<double>::max() / 32.0 || perCycle != ts.storedTimes.size())
            ts.kind = ts.storedTimes.size() == 1 && perCycle == 1 ? TimeSampling::Kind::Uniform
                                                                  : TimeSampling::Kind::Acyclic;
        else
            ts.kind = perCycle == 1 ? TimeSampling::Kind::Uniform : TimeSampling::Kind::Cyclic;
        // A timePerCycle of exactly max / 32 always ends as Acyclic, overriding the choice above.
        if (ts.timePerCycle == std::numeric_limits<double>::max() / 32.0)
            ts.kind = TimeSampling::Kind::Acyclic;
        out.push_back(std::move(ts));
    }
    return out;
}

}  // namespace

// Only the first 8 bytes are compared; files shorter than 8 bytes are never HDF5.
bool looksLikeHdf5(const ogawa::FileBytes& file) {
    static const uint8_t kSignature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

// Runs entirely under the mutex. It reads the group "ABC" as the top object, builds a RawArchive,
// and re-encodes it as Ogawa bytes, so later reading needs no HDF5. Archive metadata is the top
// object's own.
std::shared_ptr<const ogawa::FileBytes> translateHdf5(const std::string& path, uint64_t fileSize) {
    std::lock_guard<std::mutex> lock(hdf5Mutex());
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // failures become our own errors, not printouts
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file.valid()) throw Error(path, "not a readable HDF5 archive");
    if (!linkExists(file.get(), "ABC")) throw Error("invalid archive: no top object");
    Handle top(H5Gopen2(file.get(), "ABC", H5P_DEFAULT), H5Gclose);
    if (!top.valid()) throw Error("invalid archive: no top object");

    // Compressed samples may expand beyond the file's size, but not beyond what deflate allows.
    Translator t(Limits{std::min<uint64_t>(fileSize * 1100 + (1u << 20), uint64_t(1) << 32)});
    RawArchive raw;
    raw.timeSamplings = readTimeSamplings(file.get(), fileSize);
    raw.top = t.object(top.get(), "ABC", 0);
    raw.metaData = raw.top.metaData;
    // The encoded buffer is moved into the returned FileBytes.
    std::vector<uint8_t> bytes = encodeOgawa(raw);
    return ogawa::FileBytes::adopt(std::move(bytes));
}

}  // namespace abc::detail
