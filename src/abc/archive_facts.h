// A summary of an archive as JSON: container, archive metadata, the object tree and, per mesh,
// transform and camera, counts and sums of what their first and last samples hold. Meant for
// inspecting files (abcdump) and for comparing readers on the same file.
#pragma once

#include <string>

namespace abc {

// `label` is echoed as the "file" field. Never throws for a bad archive: a file that cannot be
// opened or walked yields {"file":…,"openError":…}, a part that cannot be read an "error" field.
// `openError`, when given, receives the reason the file could not be opened or walked ("" if it could).
std::string archiveFactsJson(const std::string& path, const std::string& label,
                             std::string* openError = nullptr);

}  // namespace abc
