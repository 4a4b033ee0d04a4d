// Small helpers the schema readers share.
#pragma once

#include <optional>
#include <string>

#include "abc/properties.h"

namespace abc::detail {

// The stored sample index a selector picks for one property of a schema. Properties of one schema
// are written together, but a damaged file may not agree: an index past the end reads the last.
inline size_t sampleIndexFor(const DataProperty& p, const SampleSelector& selector) {
    size_t n = p.numSamples();
    if (n == 0) throw Error("property " + p.header().name + " has no samples");
    if (selector.by == SampleSelector::By::Index) return selector.index < n ? selector.index : n - 1;
    return p.timeSampling().nearIndex(selector.time, n);
}

inline std::optional<DataProperty> optionalDataProperty(const CompoundProperty& parent,
                                                        const std::string& name) {
    const PropertyHeader* h = parent.find(name);
    if (!h || h->type == PropertyType::Compound) return std::nullopt;
    return parent.dataProperty(name);
}

const TimeSampling& defaultTimeSampling(const Object& object);  // the archive's sampling 0

}  // namespace abc::detail
