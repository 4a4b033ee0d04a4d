// Opens an archive and reads everything the scene loaders would: every object, and every mesh,
// transform and camera at its first, middle and last sample. Damage may only surface as abc::Error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abc/archive.h"

namespace drapeon::test {

struct WalkCounts {
    size_t objects = 0;
    size_t schemasRead = 0;  // meshes, transforms and cameras read without an error
    size_t errors = 0;       // parts that failed with abc::Error
};

WalkCounts walkArchive(const abc::Archive& archive);
// Opens Ogawa bytes and walks them; a failure to open counts as one error.
WalkCounts walkArchiveBytes(const uint8_t* bytes, size_t size);

}  // namespace drapeon::test
