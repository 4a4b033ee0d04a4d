// All-or-nothing output files: the content goes to a hidden temporary file in the same folder, which
// is renamed onto the final name only when complete. A failure (or an exception) removes the
// temporary file, so a half-written image never appears under the final name.
#pragma once

#include <functional>
#include <string>

namespace cli {

class AtomicFile {
  public:
    // Reserves a temporary name beside `finalPath` (created empty and exclusively, so it cannot be a
    // link planted by someone else). The temporary name keeps the extension, so format-by-extension
    // writers see the same format. Throws CliError when the folder is not writable.
    AtomicFile(std::string finalPath, bool overwrite);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& tempPath() const { return tempPath_; }

    // Calls `writeTo(tempPath())`. A CliError it throws is rethrown naming the final file instead of
    // the hidden temporary one, which the user never asked for and which is gone by then.
    void write(const std::function<void(const std::string& tempPath)>& writeTo);
    const std::string& finalPath() const { return finalPath_; }

    // Moves the temporary file onto the final name. Without `overwrite`, fails (CliError) when the final
    // name exists by then, and leaves that file untouched.
    void commit();

  private:
    std::string finalPath_;
    std::string tempPath_;
    bool overwrite_ = false;
    bool committed_ = false;
    int slot_ = -1;  // where the temporary name is registered for removal on interruption
};

// Removes the temporary files of every unfinished AtomicFile. Safe to call from a signal handler (it
// only reads and unlinks), so an interrupted render leaves no hidden debris.
void removeTemporaryFiles() noexcept;

}  // namespace cli
