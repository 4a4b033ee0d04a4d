// What an open archive keeps: the container bytes, the tables every object refers to, and the
// records behind Object, CompoundProperty and DataProperty handles.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "abc/archive.h"
#include "abc/ogawa_file.h"
#include "abc/properties.h"

namespace abc::detail {

// Deeper nesting than this is treated as a damaged file: real archives stay far shallower.
inline constexpr int kMaxObjectDepth = 256;
inline constexpr int kMaxCompoundDepth = 64;

struct ArchiveData {
    ContainerFormat format = ContainerFormat::Ogawa;
    std::shared_ptr<const ogawa::FileBytes> file;
    ogawa::Group root;
    MetaData metaData;
    std::vector<TimeSampling> timeSamplings;
    std::vector<MetaData> indexedMetaData;  // entry 0 is the empty metadata

    // Object groups handed out so far, to refuse files whose object tree loops back on itself or
    // shares subtrees (either would make a walk endless or exponential).
    mutable std::mutex visitedMutex;
    mutable std::map<uint64_t, std::string> visitedObjectGroups;
    void claimObjectGroup(uint64_t offset, const std::string& fullName) const;

    const TimeSampling& timeSampling(size_t index) const;
};

struct ChildHeader {
    std::string name;
    MetaData metaData;
};

struct ObjectData {
    std::shared_ptr<const ArchiveData> archive;
    std::shared_ptr<const ObjectData> parent;
    std::string name;
    std::string fullName;
    MetaData metaData;
    ogawa::Group group;
    std::vector<ChildHeader> children;
    int depth = 0;
};

struct CompoundData {
    std::shared_ptr<const ArchiveData> archive;
    ogawa::Group group;
    MetaData metaData;
    std::vector<PropertyHeader> headers;
    int depth = 0;
};

struct DataPropertyData {
    std::shared_ptr<const ArchiveData> archive;
    ogawa::Group group;
    PropertyHeader header;
};

// Container-level readers (one per container format).
std::shared_ptr<const ObjectData> readOgawaObject(std::shared_ptr<const ArchiveData> archive,
                                                  std::shared_ptr<const ObjectData> parent,
                                                  const std::string& name, const MetaData& metaData,
                                                  ogawa::Group group);
std::shared_ptr<const CompoundData> readOgawaCompound(std::shared_ptr<const ArchiveData> archive,
                                                      ogawa::Group group, const MetaData& metaData,
                                                      int depth);
std::shared_ptr<ArchiveData> openOgawa(std::shared_ptr<const ogawa::FileBytes> file);

}  // namespace abc::detail
