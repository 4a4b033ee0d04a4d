#include "abc/hdf5_translate.h"

#include <cstring>

#include "abc/archive.h"

namespace abc::detail {

bool looksLikeHdf5(const ogawa::FileBytes& file) {
    static const uint8_t kSignature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

std::shared_ptr<const ogawa::FileBytes> translateHdf5(const std::string& path) {
    throw Error("\"" + path + "\": HDF5 archives are not supported yet");
}

}  // namespace abc::detail
