#include "drapeon/image_io/checked_image_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "drapeon/cli_error.h"

namespace cli {

CheckedImageOutput::CheckedImageOutput(OIIO::ImageOutput& out) {
    if (!out.supports("ioproxy")) return;
    // The TIFF writer rereads its first directory to link the Exif block it writes last (an sRGB file
    // has one), but cannot read through a memory proxy: the file would come out pointing at the Exif
    // block as its image, unreadable. It writes the file itself and is read back whole instead.
    if (std::string_view(out.format_name()) == "tiff") return;
    memory_ = std::make_unique<OIIO::Filesystem::IOVecOutput>(bytes_);
    if (!out.set_ioproxy(memory_.get())) memory_.reset();
}

void CheckedImageOutput::finish(const std::string& path) {
    if (!memory_) {
        auto in = OIIO::ImageInput::open(path);
        std::vector<float> pixels;
        bool whole = false;
        if (in) {
            const OIIO::ImageSpec& spec = in->spec();
            pixels.resize(spec.image_pixels() * static_cast<size_t>(spec.nchannels));
            whole = in->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, pixels.data());
        }
        OIIO::geterror();  // ours says it plainly
        if (!whole)
            throw CliError("cannot write image " + path +
                           ": the file came out incomplete (is the disk full?)");
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw CliError("cannot write image " + path + ": " + std::strerror(errno));
    const unsigned char* data = bytes_.data();
    size_t left = bytes_.size();
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // A full disk or a network share may only tell at the flush or the close.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) throw CliError("cannot write image " + path + ": " + std::strerror(error));
}

}  // namespace cli
