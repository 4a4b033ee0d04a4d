/*
 * Reads the Ogawa container in place. FileBytes holds the archive's bytes as a read-only memory
 * map or an owned vector, and Group and dataAt turn offsets into pointer views of those bytes
 * without copying. root checks the 16-byte header (five magic bytes, a finished byte, two version
 * bytes, then the root offset) and returns the root Group, from which children are opened through
 * group() or data(). Groups and blocks point into the FileBytes, so it must outlive them.
 */
#include "abc/ogawa_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "abc/archive.h"

namespace abc::ogawa {

namespace {

// Copying through memcpy means offsets need no alignment; the value is read in host byte order,
// the same order Writer stores it in.
uint64_t loadU64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

std::shared_ptr<const FileBytes> FileBytes::map(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(path, "not a regular file");
    }
    // Uses new because the constructor is private, which std::make_shared could not call.
    std::shared_ptr<FileBytes> bytes(new FileBytes);
    bytes->size_ = static_cast<uint64_t>(st.st_size);
    // An empty file is not mapped, so data() stays null with size 0, and looksLikeOgawa then
    // rejects it by size.
    if (bytes->size_ > 0) {
        void* m = ::mmap(nullptr, bytes->size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) {
            ::close(fd);
            throw Error(path, std::string("cannot map it into memory: ") + std::strerror(errno));
        }
        bytes->mapping_ = m;
        bytes->data_ = static_cast<const uint8_t*>(m);
    }
    ::close(fd);
    return bytes;
}

std::shared_ptr<const FileBytes> FileBytes::copy(const uint8_t* bytes, size_t size) {
    std::shared_ptr<FileBytes> out(new FileBytes);
    out->owned_.assign(bytes, bytes + size);
    out->data_ = out->owned_.data();
    out->size_ = size;
    return out;
}

std::shared_ptr<const FileBytes> FileBytes::adopt(std::vector<uint8_t> bytes) {
    std::shared_ptr<FileBytes> out(new FileBytes);
    out->owned_ = std::move(bytes);
    out->data_ = out->owned_.data();
    out->size_ = out->owned_.size();
    return out;
}

FileBytes::~FileBytes() {
    if (mapping_) ::munmap(mapping_, size_);
}

bool Group::isData(uint64_t i) const {
    return i < count_ && (childOffset(i) & kDataFlag) != 0;
}

uint64_t Group::childOffset(uint64_t i) const {
    // A default or empty group has count_ 0, so this throws before file_ would be dereferenced.
    if (i >= count_) throw Error("Ogawa group child index out of range");
    return loadU64(table_ + 8 * i);
}

Group Group::group(uint64_t i) const {
    uint64_t raw = childOffset(i);
    if (raw & kDataFlag) throw Error("Ogawa group child is data where a group was expected");
    return Group::at(*file_, raw);
}

DataBlock Group::data(uint64_t i) const {
    uint64_t raw = childOffset(i);
    if (!(raw & kDataFlag)) throw Error("Ogawa group child is a group where data was expected");
    return dataAt(*file_, raw & ~kDataFlag);
}

Group Group::at(const FileBytes& file, uint64_t offset) {
    Group g;
    g.file_ = &file;
    g.offset_ = offset;
    if (offset == 0) return g;  // the empty group
    // Offsets below 16 would land in the header; checking the bytes left instead of offset+8
    // avoids overflow.
    if (offset < 16 || offset > file.size() || file.size() - offset < 8)
        throw Error("Ogawa group offset outside the file");
    uint64_t count = loadU64(file.data() + offset);
    // Example: file size 48 and offset 16 give room (48-16-8)/8 = 3, so a stored count of 4 yields
    // an empty group.
    uint64_t room = (file.size() - offset - 8) / 8;
    // An impossible child count reads as an empty group, as Alembic reads it.
    if (count > room) return g;
    g.table_ = file.data() + offset + 8;
    g.count_ = count;
    return g;
}

DataBlock dataAt(const FileBytes& file, uint64_t offset) {
    if (offset == 0) return {};  // empty data
    if (offset < 16 || offset > file.size() || file.size() - offset < 8)
        throw Error("Ogawa IData offset outside the file");
    uint64_t size = loadU64(file.data() + offset);
    // Compared with the bytes left after the 8-byte size field, so offset+8+size cannot wrap.
    if (size > file.size() - offset - 8) throw Error("Ogawa IData illegal size.");
    return {file.data() + offset + 8, size};
}

bool looksLikeOgawa(const FileBytes& file) {
    return file.size() >= 16 && std::memcmp(file.data(), kMagic, sizeof kMagic) == 0;
}

Group root(const FileBytes& file) {
    if (!looksLikeOgawa(file)) throw Error("invalid archive");
    if (file.data()[5] != 0xff) throw Error("invalid archive: the Ogawa file was never finished");
    // The version is stored as two bytes, 0 then 1.
    if (file.data()[6] != 0 || file.data()[7] != 1) throw Error("invalid archive: unsupported Ogawa version");
    return Group::at(file, loadU64(file.data() + 8));
}

}  // namespace abc::ogawa
