/*
 * Reads property samples out of the Ogawa groups that hold them. A CompoundProperty keeps its
 * children's headers and the group whose child i belongs to header i; compound() and
 * dataProperty() find a child by name and wrap that child group. DataProperty::sample maps a
 * sample index to a stored sample and locates its blocks: one per sample for scalars, and a
 * payload plus a dimensions block for arrays. It then strips the 16-byte key and checks the size
 * against the element type. readStrings and readAsDoubles decode a RawSample into values.
 */
#include "abc/properties.h"

#include "abc/archive_data.h"

namespace abc {

size_t podBytes(Pod pod) {
    switch (pod) {
        case Pod::Bool:
        case Pod::Uint8:
        case Pod::Int8:
        case Pod::String:
            return 1;
        case Pod::Uint16:
        case Pod::Int16:
        case Pod::Float16:
            return 2;
        case Pod::Uint32:
        case Pod::Int32:
        case Pod::Float32:
        case Pod::Wstring:
            return 4;
        case Pod::Uint64:
        case Pod::Int64:
        case Pod::Float64:
            return 8;
    }
    // Reached only for a value outside the enumerators, which the switch does not cover.
    return 1;
}

namespace {

bool isText(Pod pod) {
    return pod == Pod::String || pod == Pod::Wstring;
}

// Counts terminators: zero bytes for String, and zero 4-byte units for Wstring, where a trailing
// partial unit is ignored. Example: "ab\0c\0" holds 2.
uint64_t countStrings(const uint8_t* bytes, uint64_t size, Pod pod) {
    uint64_t count = 0;
    if (pod == Pod::String) {
        for (uint64_t i = 0; i < size; ++i) count += bytes[i] == 0;
    } else {
        for (uint64_t i = 0; i + 4 <= size; i += 4) {
            uint32_t ch;
            std::memcpy(&ch, bytes + i, 4);
            count += ch == 0;
        }
    }
    return count;
}

// The sample's bytes without the 16-byte content key that precedes them.
RawSample payload(const PropertyHeader& h, ogawa::DataBlock block) {
    RawSample s;
    s.pod = h.pod;
    s.extent = h.extent;
    // An empty block has no key and gives a sample of zero bytes with a null pointer.
    if (block.size == 0) return s;
    if (block.size < 16) throw Error("Incorrect data, expected to be empty or to have a key and data");
    s.bytes = block.bytes + 16;
    s.size = block.size - 16;
    return s;
}

}  // namespace

const PropertyHeader& DataProperty::header() const {
    if (!data_) throw Error("invalid property");
    return data_->header;
}

const TimeSampling& DataProperty::timeSampling() const {
    return data_->archive->timeSampling(header().timeSamplingIndex);
}

RawSample DataProperty::sample(size_t index) const {
    const PropertyHeader& h = header();
    if (index >= h.numSamples)
        throw Error("Invalid sample index " + std::to_string(index) + " of property " + h.name);
    if (h.extent == 0 && !isText(h.pod)) throw Error("property " + h.name + " has elements of no size");
    uint64_t stored;
    // Maps the sample index to its stored sample. Example with firstChanged 3 and lastChanged 5:
    // indices 0–2 read stored 0, index 3 reads 1, index 4 reads 2, and index 5 and above read 3.
    // firstChanged and lastChanged both 0 means only stored sample 0 exists.
    if (index < h.firstChanged || (h.firstChanged == 0 && h.lastChanged == 0))
        stored = 0;
    else if (index >= h.lastChanged)
        stored = uint64_t(h.lastChanged) - h.firstChanged + 1;
    else
        stored = index - h.firstChanged + 1;

    const ogawa::Group& g = data_->group;
    // This is zero only for text, since a zero extent for other types was rejected above, and text
    // never divides by it.
    const uint64_t elementBytes = podBytes(h.pod) * h.extent;
    if (h.type == PropertyType::Scalar) {
        if (stored >= g.numChildren() || !g.isData(stored)) throw Error("ReadData invalid: Null IDataPtr.");
        RawSample s = payload(h, g.data(stored));
        if (isText(h.pod)) {
            s.numElements = countStrings(s.bytes, s.size, h.pod);
        } else {
            // A scalar holds exactly one element, for example 12 bytes for Float32 with extent 3.
            if (s.size != elementBytes)
                throw Error("ScalarPropertyReader::getSample size is not correct expected: " +
                            std::to_string(elementBytes) + " got: " + std::to_string(s.size));
            s.numElements = 1;
        }
        return s;
    }

    // Array groups hold two blocks per stored sample: the payload at 2*stored and the dimensions
    // at 2*stored+1.
    if (2 * stored + 1 >= g.numChildren() || !g.isData(2 * stored) || !g.isData(2 * stored + 1))
        throw Error("ReadData invalid: Null IDataPtr.");
    RawSample s = payload(h, g.data(2 * stored));
    if (isText(h.pod)) {
        s.numElements = countStrings(s.bytes, s.size, h.pod);
    } else {
        if (s.size % elementBytes != 0) throw Error("Ogawa IData illegal size.");
        s.numElements = s.size / elementBytes;
    }
    ogawa::DataBlock dims = g.data(2 * stored + 1);
    // Without stored dimensions the array is one-dimensional.
    if (dims.size == 0) {
        s.dims = {s.numElements};
        return s;
    }
    // Dimensions are stored as 64-bit counts; their product must match the payload exactly.
    uint64_t rank = dims.size / 8;
    // A dims block shorter than 8 bytes gives rank 0 and product 0, which matches only an empty
    // payload. Example: dims {2,3} multiply to 6 and need 6 elements.
    uint64_t product = rank ? 1 : 0;
    s.dims.resize(rank);
    for (uint64_t i = 0; i < rank; ++i) {
        std::memcpy(&s.dims[i], dims.bytes + 8 * i, 8);
        if (__builtin_mul_overflow(product, s.dims[i], &product)) throw Error("Ogawa IData illegal size.");
    }
    if (product != s.numElements) throw Error("Ogawa IData illegal size.");
    return s;
}

size_t CompoundProperty::numProperties() const {
    return data_ ? data_->headers.size() : 0;
}

const PropertyHeader& CompoundProperty::header(size_t index) const {
    if (!data_ || index >= data_->headers.size()) throw Error("property index out of range");
    return data_->headers[index];
}

const PropertyHeader* CompoundProperty::find(const std::string& name) const {
    if (!data_) return nullptr;
    for (const auto& h : data_->headers)
        if (h.name == name) return &h;
    return nullptr;
}

const MetaData& CompoundProperty::metaData() const {
    // A function-local static keeps the returned reference valid for an invalid compound.
    static const MetaData empty;
    return data_ ? data_->metaData : empty;
}

CompoundProperty CompoundProperty::compound(const std::string& name) const {
    if (!data_) throw Error("invalid compound property");
    for (size_t i = 0; i < data_->headers.size(); ++i) {
        const PropertyHeader& h = data_->headers[i];
        if (h.name != name) continue;
        if (h.type != PropertyType::Compound) throw Error("property " + name + " is not a compound");
        // Header i pairs with group child i; a child that is not a group is passed on as the empty
        // group.
        ogawa::Group g = data_->group.isGroup(i) ? data_->group.group(i) : ogawa::Group();
        return CompoundProperty(detail::readOgawaCompound(data_->archive, g, h.metaData, data_->depth + 1));
    }
    throw Error("no property named " + name);
}

DataProperty CompoundProperty::dataProperty(const std::string& name) const {
    if (!data_) throw Error("invalid compound property");
    for (size_t i = 0; i < data_->headers.size(); ++i) {
        const PropertyHeader& h = data_->headers[i];
        if (h.name != name) continue;
        if (h.type == PropertyType::Compound) throw Error("property " + name + " is a compound");
        auto d = std::make_shared<detail::DataPropertyData>();
        d->archive = data_->archive;
        d->header = h;
        // When the child is not a group, the property keeps an empty group, so sample() throws for
        // every index.
        if (data_->group.isGroup(i)) d->group = data_->group.group(i);
        return DataProperty(std::move(d));
    }
    throw Error("no property named " + name);
}

std::vector<std::string> readStrings(const RawSample& sample) {
    if (sample.pod != Pod::String) throw Error("property does not hold strings");
    std::vector<std::string> out;
    uint64_t start = 0;
    // Each zero byte ends a string, and bytes after the last zero are dropped, so "ab\0c" gives
    // only "ab".
    for (uint64_t i = 0; i < sample.size; ++i) {
        if (sample.bytes[i] == 0) {
            out.emplace_back(reinterpret_cast<const char*>(sample.bytes + start), i - start);
            start = i + 1;
        }
    }
    return out;
}

std::vector<double> readAsDoubles(const RawSample& sample) {
    // Components are flattened regardless of extent, so a Float32 sample of two V3f (24 bytes)
    // gives 6 doubles.
    size_t n = sample.size / podBytes(sample.pod);
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = sample.bytes + i * podBytes(sample.pod);
        auto load = [p](auto v) {
            std::memcpy(&v, p, sizeof v);
            return static_cast<double>(v);
        };
        switch (sample.pod) {
            case Pod::Bool:
            case Pod::Uint8:
                out[i] = load(uint8_t{});
                break;
            case Pod::Int8:
                out[i] = load(int8_t{});
                break;
            case Pod::Uint16:
                out[i] = load(uint16_t{});
                break;
            case Pod::Int16:
                out[i] = load(int16_t{});
                break;
            case Pod::Uint32:
                out[i] = load(uint32_t{});
                break;
            case Pod::Int32:
                out[i] = load(int32_t{});
                break;
            case Pod::Uint64:
                out[i] = load(uint64_t{});
                break;
            case Pod::Int64:
                // 64-bit integers beyond 2^53 can lose precision when widened to double.
                out[i] = load(int64_t{});
                break;
            case Pod::Float32:
                out[i] = load(float{});
                break;
            case Pod::Float64:
                out[i] = load(double{});
                break;
            // Float16 and the text types have no branch and throw here.
            default:
                throw Error("property does not hold numbers");
        }
    }
    return out;
}

}  // namespace abc
