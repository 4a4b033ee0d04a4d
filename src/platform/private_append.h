// Appending to a file in a directory that other users can write to (the system's temporary folder).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Appends `text` to the file at `path` in one write and closes it again. The file is created
// readable and writable by its owner only. Nothing is written, and false returned, when the path
// names a symbolic link, anything but a regular file (a FIFO would block the caller), or a file that
// belongs to another user.
bool appendToPrivateFile(const std::string& path, std::string_view text);

// Keeps the file at `path` below `maxBytes`: one that has reached it is moved aside to `path` + ".1"
// (replacing the one there), so the next append starts a fresh file. Only a regular file of this
// user's is moved, never a symbolic link. Returns true when there is room to append (no file, a
// smaller one, or one moved aside), false when the file is full and could not be moved.
bool makeRoomInPrivateFile(const std::string& path, uint64_t maxBytes);

// The path of the diagnostic file `fileName` in the folder where the effect leaves such files:
// C:\temp on Windows, /tmp elsewhere.
std::string diagnosticFilePath(std::string_view fileName);

}  // namespace platform
