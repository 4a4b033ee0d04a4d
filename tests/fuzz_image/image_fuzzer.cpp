// libFuzzer target over the tool's image reader: the input is written to a file named after the
// format its first bytes announce and read as `drapeon render` reads plates and rewrap sources.
// Unreadable or oversized files must end in the tool's one error type; anything else escaping, a
// crash or a sanitizer report is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "drapeon/cli_error.h"
#include "drapeon/image_io/image_file.h"

namespace {

const char* extensionFor(const uint8_t* data, size_t size) {
    const auto startsWith = [&](const char* magic, size_t n) {
        return size >= n && std::memcmp(data, magic, n) == 0;
    };
    if (startsWith("\x89PNG", 4)) return ".png";
    if (startsWith("v/1\x01", 4)) return ".exr";
    if (startsWith("II*", 3) || startsWith("MM\0*", 4)) return ".tif";
    return ".img";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = "/tmp/drapeon_image_fuzz_" + std::to_string(::getpid());
    const std::string path = base + extensionFor(data, size);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const cli::ImageFileInfo info = cli::probeImage(path);
        // Headers may declare up to the reader's limit (a gigabyte of pixels, refused beyond that by
        // tests of their own); reading such sizes here would spend the run in memset, not in parsing.
        if (static_cast<long long>(info.width) * info.height > (1 << 20)) {
            ::unlink(path.c_str());
            return 0;
        }
        // Read at the file's own depth, and once converted, as plates of another depth are.
        cli::readImage(path);
        cli::readImage(path, info.depth == cli::BitDepth::k8 ? cli::BitDepth::k32 : cli::BitDepth::k8);
    } catch (const cli::CliError&) {
    }
    ::unlink(path.c_str());
    return 0;
}
