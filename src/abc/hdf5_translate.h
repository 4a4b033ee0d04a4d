// Archives in the older HDF5 container are translated once, on opening, into the Ogawa layout in
// memory, so one reader serves both containers.
#pragma once

#include <memory>
#include <string>

#include "abc/ogawa_file.h"

namespace abc::detail {

bool looksLikeHdf5(const ogawa::FileBytes& file);
std::shared_ptr<const ogawa::FileBytes> translateHdf5(const std::string& path,
                                                      uint64_t fileSize);  // throws abc::Error

}  // namespace abc::detail
