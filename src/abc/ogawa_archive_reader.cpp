// The Alembic layout inside an Ogawa file: archive tables, object headers, property headers and
// where each property keeps its samples.
#include <cstring>
#include <limits>

#include "abc/archive_data.h"

namespace abc::detail {

namespace {

// Bounds-checked little-endian reading of one data block.
class Cursor {
  public:
    // Reads move forward from the start of the block. Each read checks the remaining length first
    // and throws an Error naming what_, so a short block never reads past its end.
    Cursor(ogawa::DataBlock block, const char* what) : block_(block), what_(what) {}
    bool atEnd() const { return pos_ >= block_.size; }
    uint64_t remaining() const { return block_.size - pos_; }

    template <typename T>
    T read() {
        need(sizeof(T));
        T v;
        // memcpy is used because block bytes need not be aligned for T.
        std::memcpy(&v, block_.bytes + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    // The two-bit hint selects the field width: 0 reads one byte, 1 reads two bytes and 2 reads
    // four. Hint 3 is rejected.
    uint32_t readSized(uint32_t sizeHint) {
        switch (sizeHint) {
            case 0:
                return read<uint8_t>();
            case 1:
                return read<uint16_t>();
            case 2:
                return read<uint32_t>();
            default:
                throw Error(std::string("Read invalid: ") + what_ + " size hint.");
        }
    }
    std::string readString(uint64_t size) {
        need(size);
        std::string s(reinterpret_cast<const char*>(block_.bytes + pos_), size);
        pos_ += size;
        return s;
    }
    const uint8_t* take(uint64_t size) {
        need(size);
        const uint8_t* p = block_.bytes + pos_;
        pos_ += size;
        return p;
    }

  private:
    void need(uint64_t n) const {
        if (n > remaining()) throw Error(std::string("Read invalid: ") + what_ + " truncated.");
    }
    ogawa::DataBlock block_;
    const char* what_;
    uint64_t pos_ = 0;
};

constexpr uint32_t kArchiveFileVersion = 0;
// This is a sentinel time-per-cycle that marks acyclic sampling. It is compared for exact
// equality, and the writer stores the same expression.
constexpr double kAcyclicTimePerCycle = std::numeric_limits<double>::max() / 32.0;

// Each record is a uint32, a double time-per-cycle, a uint32 count and then that many doubles.
// Records repeat until the block ends.
std::vector<TimeSampling> readTimeSamplings(ogawa::DataBlock block) {
    std::vector<TimeSampling> out;
    Cursor c(block, "time samplings");
    while (!c.atEnd()) {
        c.read<uint32_t>();  // the largest sample count written with it; not needed to read
        double tpc = c.read<double>();
        uint32_t stored = c.read<uint32_t>();
        if (stored == 0) throw Error("Read invalid: time sampling without sample times.");
        // The count is checked against the remaining bytes before resize, so a huge count cannot
        // force a large allocation. For example, with 20 bytes left, a count of 3 exceeds 20/8 = 2
        // and throws.
        if (stored > c.remaining() / 8) throw Error("Read invalid: time samplings truncated.");
        TimeSampling ts;
        ts.timePerCycle = tpc;
        ts.storedTimes.resize(stored);
        std::memcpy(ts.storedTimes.data(), c.take(8ull * stored), 8ull * stored);
        // The sentinel means Acyclic. Otherwise a single stored time means Uniform and several
        // mean Cyclic.
        if (tpc == kAcyclicTimePerCycle)
            ts.kind = TimeSampling::Kind::Acyclic;
        else
            ts.kind = stored == 1 ? TimeSampling::Kind::Uniform : TimeSampling::Kind::Cyclic;
        out.push_back(std::move(ts));
    }
    return out;
}

std::vector<MetaData> readIndexedMetaData(ogawa::DataBlock block) {
    // Slot 0 is a reserved empty entry, so the first entry in the file becomes index 1. Each entry
    // has a one-byte length, which limits it to 255 bytes.
    std::vector<MetaData> out(1);  // index 0: no metadata
    Cursor c(block, "indexed metadata");
    while (!c.atEnd()) {
        uint8_t size = c.read<uint8_t>();
        out.push_back(MetaData::parse(c.readString(size)));
    }
    return out;
}

std::vector<ChildHeader> readObjectHeaders(const ArchiveData& archive, ogawa::DataBlock block) {
    std::vector<ChildHeader> out;
    // The trailing 32 bytes are trimmed before parsing, and a block of 32 bytes or less yields no
    // children.
    if (block.size <= 32) return out;
    block.size -= 32;  // two content hashes close the block
    Cursor c(block, "Object Headers");
    while (!c.atEnd()) {
        ChildHeader h;
        uint32_t nameSize = c.read<uint32_t>();
        if (nameSize > c.remaining()) throw Error("Read invalid: Object Headers name size.");
        h.name = c.readString(nameSize);
        uint8_t index = c.read<uint8_t>();
        // The index 0xff means a uint32 size and inline metadata follow. Any other index selects
        // from indexedMetaData, where 0 gives empty metadata.
        if (index == 0xff) {
            uint32_t size = c.read<uint32_t>();
            if (size > c.remaining()) throw Error("Read invalid: Object Headers MetaData size.");
            h.metaData = MetaData::parse(c.readString(size));
        } else if (index < archive.indexedMetaData.size()) {
            h.metaData = archive.indexedMetaData[index];
        } else {
            throw Error("Read invalid: Object Headers name and MetaData index.");
        }
        // Names must be non-empty and free of '/', because readOgawaObject joins names with '/' to
        // build full names.
        if (h.name.empty() || h.name.find('/') != std::string::npos)
            throw Error("Read invalid: Object Headers name.");
        out.push_back(std::move(h));
    }
    return out;
}

std::vector<PropertyHeader> readPropertyHeaders(const ArchiveData& archive, ogawa::DataBlock block) {
    // The info word holds the type in bits 0-1, the size hint in 2-3, the POD in 4-7, a
    // time-sampling flag in 8, a first/last flag in 9, a constant flag in 11, the extent in 12-19
    // and the metadata index in 20-27.
    constexpr uint32_t kTypeMask = 0x3, kSizeHintMask = 0xc, kPodMask = 0xf0, kHasTimeSamplingMask = 0x100,
                       kFirstLastMask = 0x200, kConstantMask = 0x800, kExtentMask = 0xff000,
                       kMetaDataIndexMask = 0xff00000;
    std::vector<PropertyHeader> out;
    Cursor c(block, "Property Headers");
    while (!c.atEnd()) {
        PropertyHeader h;
        uint32_t info = c.read<uint32_t>();
        uint32_t type = info & kTypeMask;
        // A type value of either 2 or 3 maps to Array.
        h.type = type == 0 ? PropertyType::Compound : type == 1 ? PropertyType::Scalar : PropertyType::Array;
        uint32_t sizeHint = (info & kSizeHintMask) >> 2;
        if (h.type != PropertyType::Compound) {
            uint32_t pod = (info & kPodMask) >> 4;
            if (pod > static_cast<uint32_t>(Pod::Wstring))
                throw Error("Read invalid POD type: " + std::to_string(pod));
            h.pod = static_cast<Pod>(pod);
            h.extent = static_cast<uint8_t>((info & kExtentMask) >> 12);
            h.numSamples = c.readSized(sizeHint);
            // There are three cases: an explicit first/last pair follows, the property is constant
            // (0,0), or the range defaults to 1..numSamples-1. For example, 5 samples give 1..4,
            // while 0 or 1 samples give (1,0).
            if (info & kFirstLastMask) {
                h.firstChanged = c.readSized(sizeHint);
                h.lastChanged = c.readSized(sizeHint);
            } else if (info & kConstantMask) {
                h.firstChanged = 0;
                h.lastChanged = 0;
            } else {
                h.firstChanged = 1;
                h.lastChanged = h.numSamples == 0 ? 0 : h.numSamples - 1;
            }
            // The pair (1,0) is the only inverted range allowed, since it is what the default
            // produces for 0 or 1 samples.
            if (h.firstChanged > h.lastChanged && !(h.firstChanged == 1 && h.lastChanged == 0))
                throw Error("Read invalid: Property Header sample range.");
            // Without the flag, timeSamplingIndex keeps the value PropertyHeader starts with, and
            // that value must also index an existing sampling.
            if (info & kHasTimeSamplingMask) h.timeSamplingIndex = c.readSized(sizeHint);
            if (h.timeSamplingIndex >= archive.timeSamplings.size())
                throw Error("Read invalid: Property Header time sampling index.");
        }
        // The name length uses the same size hint, including for compound headers.
        uint32_t nameSize = c.readSized(sizeHint);
        if (nameSize > c.remaining()) throw Error("Read invalid: Property Headers name.");
        h.name = c.readString(nameSize);
        uint32_t mdIndex = (info & kMetaDataIndexMask) >> 20;
        if (mdIndex == 0xff) {
            uint32_t size = c.readSized(sizeHint);
            if (size > c.remaining()) throw Error("Read invalid: Property Header MetaData size.");
            h.metaData = MetaData::parse(c.readString(size));
        } else if (mdIndex < archive.indexedMetaData.size()) {
            h.metaData = archive.indexedMetaData[mdIndex];
        } else {
            throw Error("Read invalid: Property Header MetaData index.");
        }
        out.push_back(std::move(h));
    }
    return out;
}

}  // namespace

// Records which full name first used each object group offset. A different object reaching the
// same offset throws, while revisiting it under the same name is allowed. The map is shared and
// updated only under visitedMutex.
void ArchiveData::claimObjectGroup(uint64_t offset, const std::string& fullName) const {
    if (offset == 0) return;  // empty groups are legitimately shared
    std::lock_guard<std::mutex> lock(visitedMutex);
    auto [it, inserted] = visitedObjectGroups.emplace(offset, fullName);
    if (!inserted && it->second != fullName)
        throw Error("Read invalid: object " + fullName + " reuses the data of " + it->second + ".");
}

const TimeSampling& ArchiveData::timeSampling(size_t index) const {
    if (index >= timeSamplings.size())
        throw Error("time sampling index " + std::to_string(index) + " out of range");
    return timeSamplings[index];
}

std::shared_ptr<ArchiveData> openOgawa(std::shared_ptr<const ogawa::FileBytes> file) {
    auto archive = std::make_shared<ArchiveData>();
    archive->format = ContainerFormat::Ogawa;
    archive->file = file;
    ogawa::Group root = ogawa::root(*file);
    // The root needs at least six children: 0 version, 1 data, 2 the top object's group, 3 archive
    // metadata, 4 time samplings and 5 indexed metadata. This is the order Encoder::run writes.
    bool layoutOk = root.numChildren() > 5 && root.isData(0) && root.isData(1) && root.isGroup(2) &&
                    root.isData(3) && root.isData(4) && root.isData(5);
    if (!layoutOk) throw Error("invalid archive");
    ogawa::DataBlock version = root.data(0);
    // Starting from all ones makes a version block that is not exactly 4 bytes fail the check
    // below.
    uint32_t v = 0xffffffffu;
    if (version.size == 4) std::memcpy(&v, version.bytes, 4);
    if (v != kArchiveFileVersion) throw Error("invalid archive: unsupported Alembic file version");
    archive->root = root;
    // Time samplings and indexed metadata are loaded here because readObjectHeaders and
    // readPropertyHeaders validate indices against them.
    archive->timeSamplings = readTimeSamplings(root.data(4));
    archive->indexedMetaData = readIndexedMetaData(root.data(5));
    ogawa::DataBlock md = root.data(3);
    archive->metaData = MetaData::parse(std::string(reinterpret_cast<const char*>(md.bytes), md.size));
    return archive;
}

std::shared_ptr<const ObjectData> readOgawaObject(std::shared_ptr<const ArchiveData> archive,
                                                  std::shared_ptr<const ObjectData> parent,
                                                  const std::string& name, const MetaData& metaData,
                                                  ogawa::Group group) {
    auto obj = std::make_shared<ObjectData>();
    obj->archive = archive;
    obj->name = name;
    obj->metaData = metaData;
    obj->group = group;
    if (parent) {
        obj->depth = parent->depth + 1;
        if (obj->depth > kMaxObjectDepth) throw Error("Read invalid: objects nested too deeply.");
        // A child of the top object gets "/" plus its name rather than "//name". For example, "/"
        // then "/a" then "/a/b".
        obj->fullName = (parent->parent ? parent->fullName : std::string()) + "/" + name;
    } else {
        obj->fullName = "/";
    }
    obj->parent = std::move(parent);
    // The group is claimed before its headers are read, so a shared group is rejected before its
    // contents are parsed.
    archive->claimObjectGroup(group.offset(), obj->fullName);
    uint64_t n = group.numChildren();
    if (n > 0 && group.isData(n - 1)) obj->children = readObjectHeaders(*archive, group.data(n - 1));
    // Child objects are groups 1..k; the last child holds their headers.
    if (!obj->children.empty() && obj->children.size() + 1 >= n)
        throw Error("Read invalid: Object Headers list more children than the object has.");
    return obj;
}

std::shared_ptr<const CompoundData> readOgawaCompound(std::shared_ptr<const ArchiveData> archive,
                                                      ogawa::Group group, const MetaData& metaData,
                                                      int depth) {
    // Properties carry their own depth counter, separate from object depth, and it is capped at
    // kMaxCompoundDepth.
    if (depth > kMaxCompoundDepth) throw Error("Read invalid: properties nested too deeply.");
    auto out = std::make_shared<CompoundData>();
    out->archive = archive;
    out->group = group;
    out->metaData = metaData;
    out->depth = depth;
    uint64_t n = group.numChildren();
    if (n > 0 && group.isData(n - 1)) out->headers = readPropertyHeaders(*archive, group.data(n - 1));
    // The last child holds the headers, so the number of headers must be below n. For example,
    // with n = 3, two headers pass and three throw.
    if (out->headers.size() >= n && !out->headers.empty())
        throw Error("Read invalid: Property Headers list more properties than the compound has.");
    return out;
}

}  // namespace abc::detail
