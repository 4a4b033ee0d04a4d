/*
 * Stores metadata as an ordered list of key/value pairs and converts it to and from a
 * semicolon-separated key=value text form. Lookups scan the list linearly, and set keeps a key at
 * the position where it was first added.
 */
#include <algorithm>

#include "abc/archive.h"

namespace abc {

MetaData::MetaData(std::vector<std::pair<std::string, std::string>> entries) : entries_(std::move(entries)) {}

MetaData MetaData::parse(const std::string& serialized) {
    MetaData md;
    size_t start = 0;
    // Using <= runs one more pass after the last ';', so an empty input or a trailing ';' yields
    // an empty token, which is then dropped because it has no '='. For example, "a=1;;b" keeps
    // only a=1.
    while (start <= serialized.size()) {
        size_t end = serialized.find(';', start);
        if (end == std::string::npos) end = serialized.size();
        std::string token = serialized.substr(start, end - start);
        size_t eq = token.find('=');
        // The split is at the first '=', so a value may itself contain '='. A token with an empty
        // key such as "=x" is skipped, and a repeated key overwrites the earlier value through
        // set.
        if (eq != std::string::npos && eq > 0) md.set(token.substr(0, eq), token.substr(eq + 1));
        start = end + 1;
    }
    return md;
}

std::string MetaData::serialize() const {
    std::string out;
    for (const auto& [key, value] : entries_) {
        if (!out.empty()) out += ';';
        out += key;
        out += '=';
        out += value;
    }
    return out;
}

// The returned pointer points into entries_ and is invalidated if set later appends and the vector
// reallocates.
const std::string* MetaData::find(const std::string& key) const {
    for (const auto& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

std::string MetaData::get(const std::string& key) const {
    const std::string* v = find(key);
    return v ? *v : std::string();
}

void MetaData::set(const std::string& key, const std::string& value) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(key, value);
}

}  // namespace abc
