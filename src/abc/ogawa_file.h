// The Ogawa container: a tree of groups (lists of child offsets) and data blocks (sized byte runs)
// in one file, read through a memory map. Every offset and size is checked against the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace abc::ogawa {

// A run of bytes inside the file, already checked to lie within it.
struct DataBlock {
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
};

// The bytes of an archive: a read-only memory map of a file, or an owned copy (for fuzzing).
class FileBytes {
  public:
    static std::shared_ptr<const FileBytes> map(const std::string& path);  // throws abc::Error
    static std::shared_ptr<const FileBytes> copy(const uint8_t* bytes, size_t size);
    static std::shared_ptr<const FileBytes> adopt(std::vector<uint8_t> bytes);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const uint8_t* data() const { return data_; }
    uint64_t size() const { return size_; }

  private:
    FileBytes() = default;
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    void* mapping_ = nullptr;  // munmap'ed when set
    std::vector<uint8_t> owned_;
};

// One group: its child offsets, read lazily from the file. The top bit of an offset marks data.
class Group {
  public:
    Group() = default;
    uint64_t numChildren() const { return count_; }
    bool isData(uint64_t i) const;
    bool isGroup(uint64_t i) const { return i < count_ && !isData(i); }
    Group group(uint64_t i) const;     // throws abc::Error when the child is not a valid group
    DataBlock data(uint64_t i) const;  // throws abc::Error when the child is not valid data
    uint64_t offset() const { return offset_; }
    uint64_t childOffset(uint64_t i) const;  // raw value, flag included

    static Group at(const FileBytes& file, uint64_t offset);

  private:
    const FileBytes* file_ = nullptr;
    uint64_t offset_ = 0;
    const uint8_t* table_ = nullptr;
    uint64_t count_ = 0;
};

DataBlock dataAt(const FileBytes& file, uint64_t offset);

inline constexpr uint64_t kDataFlag = 0x8000000000000000ull;
inline constexpr char kMagic[5] = {'O', 'g', 'a', 'w', 'a'};

bool looksLikeOgawa(const FileBytes& file);
// The root group; throws abc::Error for a file that is not a finished Ogawa file.
Group root(const FileBytes& file);

}  // namespace abc::ogawa
