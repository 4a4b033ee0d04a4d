// Writing the Ogawa container: data blocks and groups are appended as they are finished (children
// before their parents), the root group last. Identical data blocks are stored once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace abc::ogawa {

class Writer {
  public:
    Writer();

    // Appends a data block; returns its child entry for a group (data flag set). Empty data is the
    // flag alone.
    uint64_t addData(const uint8_t* bytes, size_t size);
    uint64_t addData(const std::vector<uint8_t>& bytes) { return addData(bytes.data(), bytes.size()); }
    // Appends a group of child entries; returns its offset (0 for an empty group).
    uint64_t addGroup(const std::vector<uint64_t>& children);
    // Points the header at the root group and marks the file finished. Returns the whole file.
    std::vector<uint8_t> finish(uint64_t rootGroup);

  private:
    void appendU64(uint64_t v);
    std::vector<uint8_t> out_;
    // Written data blocks by (size, content hash); candidates are compared byte for byte.
    std::map<std::pair<uint64_t, uint64_t>, std::vector<uint64_t>> dataByContent_;
};

// A 128-bit content key (two independent 64-bit FNV-1a hashes); identifies sample bytes.
std::vector<uint8_t> contentKey(const uint8_t* bytes, size_t size);

}  // namespace abc::ogawa
