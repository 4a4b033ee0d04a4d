// The Alembic layout inside an Ogawa file, written from plain records.
#include <cstring>
#include <limits>

#include "abc/ogawa_writer.h"
#include "abc/raw_archive.h"

namespace abc::detail {

namespace {

constexpr int32_t kLibraryVersion = 10812;  // the Alembic release whose layout this follows
// This equals the reader's sentinel, so acyclic samplings read back as Acyclic.
constexpr double kAcyclicTimePerCycle = std::numeric_limits<double>::max() / 32.0;
constexpr int kMaxDepth = 200;

// Appends the object bytes of v in host byte order.
template <typename T>
void put(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

void putString(std::vector<uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
}

// Throws instead of silently truncating a size to 32 bits.
uint32_t checkedSize(size_t n, const char* what) {
    if (n > std::numeric_limits<uint32_t>::max()) throw Error(std::string(what) + " too large to store");
    return static_cast<uint32_t>(n);
}

void encodeHeader(std::vector<uint8_t>& out, const PropertyHeader& h) {
    const uint32_t sizeHint = 2;  // every count as 32 bits
    // Size hint 2 makes every count 32 bits, and metadata index 0xff makes the reader expect
    // inline metadata.
    uint32_t info = (sizeHint << 2) | (0xffu << 20);
    bool constant = false, firstLast = false;
    if (h.type != PropertyType::Compound) {
        info |= h.type == PropertyType::Scalar ? 1u : 2u;
        info |= uint32_t(h.pod) << 4;
        info |= uint32_t(h.extent) << 12;
        // A time sampling index of 0 is not written, so the reader falls back to its own default
        // index.
        if (h.timeSamplingIndex != 0) info |= 0x100;
        constant = h.firstChanged == 0 && h.lastChanged == 0;
        // No flag is set when the range equals the reader's default 1..numSamples-1. For example,
        // 5 samples with range 1..4 store nothing extra, while range 2..3 sets the first/last flag
        // and stores both values.
        firstLast = !constant && !(h.firstChanged == 1 && uint64_t(h.lastChanged) + 1 == h.numSamples);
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
    put<uint32_t>(out, checkedSize(h.name.size(), "property name"));
    putString(out, h.name);
    std::string md = h.metaData.serialize();
    put<uint32_t>(out, checkedSize(md.size(), "property metadata"));
    putString(out, md);
}

class Encoder {
  public:
    explicit Encoder(const RawArchive& a) : a_(a) {}

    // The six root children are added in exactly the order openOgawa checks: version 0, library
    // version, top object, archive metadata, time samplings and an empty indexed-metadata block.
    std::vector<uint8_t> run() {
        std::vector<uint64_t> root;
        std::vector<uint8_t> v;
        put<int32_t>(v, 0);  // archive layout version
        root.push_back(w_.addData(v));
        v.clear();
        put<int32_t>(v, kLibraryVersion);
        root.push_back(w_.addData(v));
        root.push_back(object(a_.top, 0));
        std::string md = a_.metaData.serialize();
        root.push_back(w_.addData(reinterpret_cast<const uint8_t*>(md.data()), md.size()));
        root.push_back(w_.addData(timeSamplings()));
        root.push_back(w_.addData(nullptr, 0));  // no indexed metadata: every header carries its own
        return w_.finish(w_.addGroup(root));
    }

  private:
    // Matches the record layout of readTimeSamplings. An empty time list throws because the reader
    // rejects zero stored times, and a missing maxSamples entry is written as 0.
    std::vector<uint8_t> timeSamplings() const {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < a_.timeSamplings.size(); ++i) {
            const TimeSampling& ts = a_.timeSamplings[i];
            if (ts.storedTimes.empty()) throw Error("time sampling without times");
            put<uint32_t>(out, i < a_.maxSamples.size() ? a_.maxSamples[i] : 0);
            put<double>(out, ts.kind == TimeSampling::Kind::Acyclic ? kAcyclicTimePerCycle : ts.timePerCycle);
            put<uint32_t>(out, checkedSize(ts.storedTimes.size(), "time sampling"));
            for (double t : ts.storedTimes) put<double>(out, t);
        }
        return out;
    }

    // An object's group: its properties, its children's groups, then the children's headers.
    uint64_t object(const RawObject& o, int depth) {
        if (depth > kMaxDepth) throw Error("objects nested too deeply to write");
        std::vector<uint64_t> entries;
        // The property compound goes at index 0 and child groups follow in child order, matching
        // the reader's assumption that the headers come last.
        entries.push_back(compound(o.properties, depth));
        std::vector<uint8_t> headers;
        for (const RawObject& c : o.children) {
            if (c.name.empty() || c.name.find('/') != std::string::npos)
                throw Error("object name \"" + c.name + "\" is empty or contains '/'");
            entries.push_back(object(c, depth + 1));
            put<uint32_t>(headers, checkedSize(c.name.size(), "object name"));
            putString(headers, c.name);
            std::string md = c.metaData.serialize();
            put<uint8_t>(headers, 0xff);  // metadata stored inline
            put<uint32_t>(headers, checkedSize(md.size(), "object metadata"));
            putString(headers, md);
        }
        // The reader trims these 32 trailing bytes before parsing the headers.
        headers.resize(headers.size() + 32, 0);  // content hashes of children and properties (unused)
        entries.push_back(w_.addData(headers));
        return w_.addGroup(entries);
    }

    // A compound's group: its children's entries, then their headers.
    uint64_t compound(const std::vector<RawProperty>& props, int depth) {
        if (depth > kMaxDepth) throw Error("properties nested too deeply to write");
        // An empty property list writes no group and yields offset 0.
        if (props.empty()) return 0;
        std::vector<uint64_t> entries;
        std::vector<uint8_t> headers;
        for (const RawProperty& p : props) {
            entries.push_back(p.header.type == PropertyType::Compound ? compound(p.children, depth + 1)
                                                                      : samples(p));
            encodeHeader(headers, p.header);
        }
        entries.push_back(w_.addData(headers));
        return w_.addGroup(entries);
    }

    uint64_t samples(const RawProperty& p) {
        const PropertyHeader& h = p.header;
        if (h.timeSamplingIndex >= a_.timeSamplings.size())
            throw Error("property " + h.name + " refers to a missing time sampling");
        std::vector<uint64_t> entries;
        for (const std::vector<uint8_t>& s : p.stored) {
            std::vector<uint8_t> block;
            // A data block is contentKey followed by the bytes. An empty array sample is written
            // as an empty block, while a scalar always gets a key.
            if (!s.empty() || h.type == PropertyType::Scalar) {
                block = ogawa::contentKey(s.data(), s.size());
                block.insert(block.end(), s.begin(), s.end());
            }
            entries.push_back(w_.addData(block));
            if (h.type != PropertyType::Array) continue;
            // Rank-1 arrays of plain values imply their length; strings say how many there are.
            std::vector<uint8_t> dims;
            // String arrays record how many NUL bytes the sample holds. For example, "ab\0c\0"
            // gives 2. Other arrays get an empty dimensions block.
            if (h.pod == Pod::String) {
                uint64_t count = 0;
                for (uint8_t b : s) count += b == 0;
                put<uint64_t>(dims, count);
            }
            entries.push_back(w_.addData(dims));
        }
        return w_.addGroup(entries);
    }

    const RawArchive& a_;
    ogawa::Writer w_;
};

}  // namespace

// Records the first and last sample index that differs from its predecessor, then stores sample 0
// plus samples first..last. For example, samples A A B B C A A give a range of 2..5 and store A B
// B C A.
RawProperty rawDataProperty(std::string name, PropertyType type, Pod pod, uint8_t extent, MetaData metaData,
                            uint32_t timeSampling, const std::vector<std::vector<uint8_t>>& samples) {
    RawProperty out;
    PropertyHeader& h = out.header;
    h.name = std::move(name);
    h.type = type;
    h.pod = pod;
    h.extent = extent;
    h.metaData = std::move(metaData);
    h.timeSamplingIndex = timeSampling;
    h.numSamples = checkedSize(samples.size(), "sample count");
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i] == samples[i - 1]) continue;
        // A zero firstChanged is treated as not yet set, so if no sample differs, only sample 0 is
        // stored.
        if (h.firstChanged == 0) h.firstChanged = static_cast<uint32_t>(i);
        h.lastChanged = static_cast<uint32_t>(i);
    }
    if (!samples.empty()) out.stored.push_back(samples[0]);
    if (h.firstChanged > 0)
        for (size_t i = h.firstChanged; i <= h.lastChanged; ++i) out.stored.push_back(samples[i]);
    return out;
}

RawProperty rawCompound(std::string name, MetaData metaData, std::vector<RawProperty> children) {
    RawProperty out;
    out.header.name = std::move(name);
    out.header.type = PropertyType::Compound;
    out.header.metaData = std::move(metaData);
    out.children = std::move(children);
    return out;
}

// Each call builds a fresh Encoder, so its ogawa::Writer state is never shared between archives.
std::vector<uint8_t> encodeOgawa(const RawArchive& archive) {
    return Encoder(archive).run();
}

}  // namespace abc::detail
