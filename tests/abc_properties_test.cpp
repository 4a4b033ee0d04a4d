// Property samples: runs of repeated samples map back to the stored one, arrays keep their
// dimensions, strings split at their terminators.
#include <gtest/gtest.h>

#include "abc/properties.h"
#include "abc/raw_archive.h"

namespace {

// Packs int32 values into host-order bytes, four per value; for example, {2, 2} gives eight bytes.
// The reader's bytes are compared against these byte for byte.
std::vector<uint8_t> i32(std::initializer_list<int32_t> v) {
    std::vector<uint8_t> out(v.size() * 4);
    std::memcpy(out.data(), std::data(v), out.size());
    return out;
}

// Wraps the properties in one object "o" under the top and encodes it as an Ogawa byte image.
// Tests reach the properties through top().child(0).properties().
std::vector<uint8_t> archiveWith(std::vector<abc::detail::RawProperty> props) {
    abc::detail::RawArchive raw;
    abc::detail::RawObject o;
    o.name = "o";
    o.properties = std::move(props);
    raw.top.children.push_back(std::move(o));
    return abc::detail::encodeOgawa(raw);
}

TEST(AbcProperties, RepeatedSamplesReadTheirStoredValue) {
    using abc::PropertyType;
    // Samples 0-1 equal, 2-3 equal, 4 back to the first value, 5-6 repeat it: stored 0, 2..4.
    const std::vector<std::vector<uint8_t>> samples = {i32({1}),    i32({1}),    i32({2, 2}), i32({2, 2}),
                                                       i32({1, 5}), i32({1, 5}), i32({1, 5})};
    // "a" is an int32 array property with extent 1. "s" is a scalar whose three samples are all 7,
    // so only one of them is stored.
    auto bytes = archiveWith(
        {abc::detail::rawDataProperty("a", PropertyType::Array, abc::Pod::Int32, 1, {}, 0, samples),
         abc::detail::rawDataProperty("s", PropertyType::Scalar, abc::Pod::Int32, 1, {}, 0,
                                      {i32({7}), i32({7}), i32({7})})});
    abc::CompoundProperty props =
        abc::Archive::openBytes(bytes.data(), bytes.size()).top().child(0).properties();
    abc::DataProperty a = props.dataProperty("a");
    // Samples 1, 3, 5 and 6 repeat their predecessors, so the changed range is 2 to 4.
    EXPECT_EQ(a.header().firstChanged, 2u);
    EXPECT_EQ(a.header().lastChanged, 4u);
    // Every index, repeats included, yields its own value; for example, index 6 maps back to
    // stored sample 4. The dims are the byte count over four, so i32({1, 5}) gives {2}.
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        abc::RawSample s = a.sample(i);
        EXPECT_EQ(std::vector<uint8_t>(s.bytes, s.bytes + s.size), samples[i]);
        EXPECT_EQ(s.dims, std::vector<uint64_t>{samples[i].size() / 4});
    }
    // An index one past the last sample throws instead of being clamped.
    EXPECT_THROW(a.sample(samples.size()), abc::Error);
    abc::DataProperty s = props.dataProperty("s");
    EXPECT_EQ(s.header().lastChanged, 0u);  // constant
    // Sample 2 of the constant property reads the single stored value, 7.
    EXPECT_EQ(abc::copyElements<int32_t>(s.sample(2), abc::Pod::Int32, 1), std::vector<int32_t>{7});
    // Requesting a data property as a compound throws, and so does requesting a name that does not
    // exist.
    EXPECT_THROW(props.compound("a"), abc::Error);
    EXPECT_THROW(props.dataProperty("missing"), abc::Error);
}

TEST(AbcProperties, StringArraysSplitAtTerminators) {
    // The explicit length 11 keeps the embedded NULs, which the literal alone would stop at.
    const std::string text("one\0\0three\0", 11);
    auto bytes =
        archiveWith({abc::detail::rawDataProperty("names", abc::PropertyType::Array, abc::Pod::String, 1, {},
                                                  0, {std::vector<uint8_t>(text.begin(), text.end())})});
    abc::DataProperty p =
        abc::Archive::openBytes(bytes.data(), bytes.size()).top().child(0).properties().dataProperty("names");
    abc::RawSample s = p.sample(0);
    // numElements counts terminated strings, not bytes: "one\0", "\0" and "three\0" give 3, the
    // middle one empty.
    EXPECT_EQ(s.numElements, 3u);
    EXPECT_EQ(abc::readStrings(s), (std::vector<std::string>{"one", "", "three"}));
}

}  // namespace
