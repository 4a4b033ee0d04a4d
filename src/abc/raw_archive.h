// An archive as plain records of objects and properties with their stored samples, independent
// of any container: what the schema writer produces and what the HDF5 translation reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abc/archive.h"
#include "abc/properties.h"

namespace abc::detail {

struct RawProperty {
    // For scalar and array properties, numSamples, firstChanged and lastChanged describe which
    // samples `stored` holds: sample 0, then every sample from firstChanged to lastChanged.
    PropertyHeader header;
    std::vector<std::vector<uint8_t>> stored;  // the bytes of each stored sample, without a key
    std::vector<RawProperty> children;         // compounds only
};

struct RawObject {
    std::string name;
    MetaData metaData;
    std::vector<RawProperty> properties;
    std::vector<RawObject> children;
};

struct RawArchive {
    MetaData metaData;
    std::vector<TimeSampling> timeSamplings{TimeSampling{}};
    std::vector<uint32_t> maxSamples;  // per time sampling: the most samples any property has with it
    RawObject top;                     // its name is not stored
};

// A property from every sample's bytes; runs of identical samples after the last change are not
// stored again, as Alembic does.
RawProperty rawDataProperty(std::string name, PropertyType type, Pod pod, uint8_t extent, MetaData metaData,
                            uint32_t timeSampling, const std::vector<std::vector<uint8_t>>& samples);
RawProperty rawCompound(std::string name, MetaData metaData, std::vector<RawProperty> children);

// The archive in the Ogawa container. Throws abc::Error for records that cannot be stored.
std::vector<uint8_t> encodeOgawa(const RawArchive& archive);

}  // namespace abc::detail
