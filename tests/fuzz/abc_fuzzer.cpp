// Feeds arbitrary bytes to the archive reader as an Ogawa file and walks whatever opens.
#include <cstddef>
#include <cstdint>

#include "support/abc_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    drapeon::test::walkArchiveBytes(data, size);
    return 0;
}
