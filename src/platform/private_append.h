// Appending to a file in a directory that other users can write to (the system's temporary folder).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Appends `text` to the file at `path` in one write and closes it again. The file is created
// readable and writable by its owner only. Nothing is written, and false returned, when the path
// names a symbolic link, anything but a regular file (a FIFO would block the caller), or a file that
// belongs to another user.
bool appendToPrivateFile(const std::string& path, std::string_view text);

// The folder for temporary files: C:\temp on Windows, the system's temporary directory elsewhere.
std::string temporaryDirectory();

}  // namespace platform
