#include "drapeon/effect_renderer.h"

#include <unistd.h>

#include <filesystem>

#include "drapeon/cli_error.h"

namespace cli {

std::string effectLibraryPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = self.parent_path() / "libdrapeon.so";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return DRAPEON_BUILT_EFFECT_LIBRARY;
}

std::unique_ptr<FrameRenderer> makeEffectRenderer(const RenderOptions&, const RenderPlan&) {
    throw CliError("the effect cannot be driven yet: " + effectLibraryPath());
}

}  // namespace cli
