/*
 * Creates a uniquely named folder under the system temporary directory with mkdtemp, throwing if
 * that fails, and removes the folder with all its contents when the object is destroyed.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace clitest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "drapeon-cli-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempFolder::list() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace clitest
