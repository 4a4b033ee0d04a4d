/*
 * Builds an Ogawa file in memory. The constructor writes an unfinished 16-byte header. addData and
 * addGroup append blocks and return the entries that parent groups store, so children must be
 * added before their parents. finish patches in the root offset and the finished byte, then moves
 * the buffer out, which leaves the Writer spent.
 */
#include "abc/ogawa_writer.h"

#include <cstring>

#include "abc/ogawa_file.h"

namespace abc::ogawa {

Writer::Writer() {
    out_.assign(kMagic, kMagic + sizeof kMagic);
    out_.push_back(0x00);  // not finished yet
    out_.push_back(0);     // version 1, as two bytes
    out_.push_back(1);
    appendU64(0);  // root group offset, set by finish()
}

void Writer::appendU64(uint64_t v) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    out_.insert(out_.end(), b, b + 8);
}

uint64_t Writer::addData(const uint8_t* bytes, size_t size) {
    // The flag alone reads back as offset 0, which dataAt treats as empty data.
    if (size == 0) return kDataFlag;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    std::vector<uint64_t>& same = dataByContent_[{uint64_t(size), hash}];
    for (uint64_t offset : same)
        if (std::memcmp(out_.data() + offset + 8, bytes, size) == 0) return offset | kDataFlag;
    uint64_t offset = out_.size();
    appendU64(size);
    out_.insert(out_.end(), bytes, bytes + size);
    same.push_back(offset);
    return offset | kDataFlag;
}

uint64_t Writer::addGroup(const std::vector<uint64_t>& children) {
    // Offset 0 is what Group::at reads as the empty group.
    if (children.empty()) return 0;
    uint64_t offset = out_.size();
    appendU64(children.size());
    for (uint64_t c : children) appendU64(c);
    return offset;
}

std::vector<uint8_t> Writer::finish(uint64_t rootGroup) {
    std::memcpy(out_.data() + 8, &rootGroup, 8);
    out_[5] = 0xff;  // finished
    dataByContent_.clear();
    return std::move(out_);
}

std::vector<uint8_t> contentKey(const uint8_t* bytes, size_t size) {
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    for (size_t i = 0; i < size; ++i) {
        a = (a ^ bytes[i]) * 0x100000001b3ull;
        b = (b ^ bytes[i]) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    }
    std::vector<uint8_t> key(16);
    std::memcpy(key.data(), &a, 8);
    std::memcpy(key.data() + 8, &b, 8);
    return key;
}

}  // namespace abc::ogawa
