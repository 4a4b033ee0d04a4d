// Image files written so that a failed write is never taken for a complete file. Image writers do
// not all notice a short write (a full disk, a file-size limit, a lost network share): left to
// themselves they can close a cut-off file and report success.
#pragma once

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <string>
#include <vector>

namespace cli {

class CheckedImageOutput {
  public:
    // Before out.open(): where the format can encode into memory, the writer is pointed there.
    explicit CheckedImageOutput(OIIO::ImageOutput& out);
    CheckedImageOutput(const CheckedImageOutput&) = delete;
    CheckedImageOutput& operator=(const CheckedImageOutput&) = delete;

    // After out.close(): writes the encoded bytes to `path` checking every write, and flushes them
    // to the disk; for a format that wrote `path` itself, reads the file back whole instead. Throws
    // CliError naming the file and the reason.
    void finish(const std::string& path);

  private:
    std::vector<unsigned char> bytes_;
    std::unique_ptr<OIIO::Filesystem::IOVecOutput> memory_;
};

}  // namespace cli
