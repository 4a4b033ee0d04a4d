// The object and property model below the schemas: compound properties (named children),
// and scalar or array properties of plain data types with their samples.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "abc/archive.h"

namespace abc {

enum class Pod : uint8_t {
    Bool,
    Uint8,
    Int8,
    Uint16,
    Int16,
    Uint32,
    Int32,
    Uint64,
    Int64,
    Float16,
    Float32,
    Float64,
    String,
    Wstring,
};
size_t podBytes(Pod pod);  // bytes per component; 1 for strings (their bytes are read as text)

enum class PropertyType { Compound, Scalar, Array };

struct PropertyHeader {
    std::string name;
    PropertyType type = PropertyType::Compound;
    Pod pod = Pod::Uint8;
    uint8_t extent = 1;  // components per element (3 for a V3f)
    MetaData metaData;
    uint32_t numSamples = 0;
    // Samples outside [firstChanged, lastChanged] repeat the nearest stored one.
    uint32_t firstChanged = 0;
    uint32_t lastChanged = 0;
    uint32_t timeSamplingIndex = 0;
};

// One stored sample: its bytes (the file's, not copied) and, for arrays, its dimensions.
struct RawSample {
    Pod pod = Pod::Uint8;
    uint8_t extent = 1;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    uint64_t numElements = 0;    // size / (component bytes * extent); strings: number of strings
    std::vector<uint64_t> dims;  // arrays: the stored dimensions, or {numElements} when implied
};

namespace detail {
struct CompoundData;
struct DataPropertyData;
}  // namespace detail

// A scalar or array property.
class DataProperty {
  public:
    DataProperty() = default;
    bool valid() const { return data_ != nullptr; }
    const PropertyHeader& header() const;
    bool isArray() const { return header().type == PropertyType::Array; }
    size_t numSamples() const { return header().numSamples; }
    // True when every sample reads the same stored one (writers repeat unchanged values).
    bool constant() const {
        const PropertyHeader& h = header();
        return h.numSamples <= 1 || (h.firstChanged == 0 && h.lastChanged == 0);
    }
    const TimeSampling& timeSampling() const;
    // The bytes of sample `index` (already mapped to its stored sample). Throws abc::Error.
    RawSample sample(size_t index) const;

    explicit DataProperty(std::shared_ptr<const detail::DataPropertyData> data) : data_(std::move(data)) {}

  private:
    std::shared_ptr<const detail::DataPropertyData> data_;
};

class CompoundProperty {
  public:
    CompoundProperty() = default;
    bool valid() const { return data_ != nullptr; }
    size_t numProperties() const;
    const PropertyHeader& header(size_t index) const;
    const PropertyHeader* find(const std::string& name) const;  // nullptr when absent
    const MetaData& metaData() const;                           // of this compound
    // Children by name; throw abc::Error when absent or of another kind.
    CompoundProperty compound(const std::string& name) const;
    DataProperty dataProperty(const std::string& name) const;

    explicit CompoundProperty(std::shared_ptr<const detail::CompoundData> data) : data_(std::move(data)) {}

  private:
    std::shared_ptr<const detail::CompoundData> data_;
};

// Typed reading of samples: the property's component type must be `Pod` and the element a whole
// number of components; values are copied out of the file.
template <typename T>
std::vector<T> copyElements(const RawSample& sample, Pod expectedPod, size_t componentsPerValue) {
    if (sample.pod != expectedPod) throw Error("property has an unexpected data type");
    size_t valueBytes = podBytes(expectedPod) * componentsPerValue;
    // Imath vectors are plain arrays of components but declare their own copy operators.
    static_assert(std::is_standard_layout_v<T>);
    if (sizeof(T) != valueBytes) throw Error("property value size mismatch");
    if (sample.size % valueBytes != 0) throw Error("property sample size is not a whole number of values");
    std::vector<T> out(sample.size / valueBytes);
    if (!out.empty()) std::memcpy(static_cast<void*>(out.data()), sample.bytes, out.size() * valueBytes);
    return out;
}

std::vector<std::string> readStrings(const RawSample& sample);
std::vector<double> readAsDoubles(const RawSample& sample);  // any numeric type, widened

}  // namespace abc
