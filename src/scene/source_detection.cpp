#include "scene/source_detection.h"

#include <strings.h>
#include <cstring>
#include <new>

#include "platform/out_of_memory.h"
#include "platform/pf_errors.h"
#include "platform/scoped_suite.h"
#include "platform/text_conversion.h"
#include "scene/native/layer_selection.h"

namespace {

constexpr size_t kPathBufferSize = 2048;

// What a layer's source item says about files: none (a solid, a nested composition), a file whose
// UTF-8 path is in the buffer, or nothing known (a host call failed, the path does not fit).
enum class LayerFile { None, Path, Unknown };

// Every memory handle obtained is freed before returning.
LayerFile footagePathOfLayer(const AEGP_LayerSuite14& layers14, const AEGP_ItemSuite14& items,
                             const AEGP_FootageSuite11& footage, const AEGP_MemorySuite1& memory,
                             AEGP_LayerH layer, char (&utf8)[kPathBufferSize]) {
    AEGP_ItemH item = nullptr;
    if (layers14.AEGP_GetLayerSourceItem(layer, &item) != A_Err_NONE) return LayerFile::Unknown;
    if (item == nullptr) return LayerFile::None;
    AEGP_ItemType type = AEGP_ItemType_NONE;
    if (items.AEGP_GetItemType(item, &type) != A_Err_NONE) return LayerFile::Unknown;
    if (type != AEGP_ItemType_FOOTAGE) return LayerFile::None;
    AEGP_FootageH main = nullptr;
    if (footage.AEGP_GetMainFootageFromItem(item, &main) != A_Err_NONE || main == nullptr)
        return LayerFile::Unknown;
    AEGP_MemHandle path = nullptr;
    if (footage.AEGP_GetFootagePath(main, 0, 0, &path) != A_Err_NONE || path == nullptr)
        return LayerFile::Unknown;

    LayerFile result = LayerFile::Unknown;
    void* text = nullptr;
    if (memory.AEGP_LockMemHandle(path, &text) == A_Err_NONE) {
        if (text != nullptr) {
            const size_t bytes = Utf16ToUtf8(static_cast<const A_UTF16Char*>(text), utf8, kPathBufferSize);
            // A solid is footage without a file: its path is empty. 0 bytes is a path too long to hold.
            result = bytes == 1 ? LayerFile::None : bytes > 1 ? LayerFile::Path : LayerFile::Unknown;
        }
        memory.AEGP_UnlockMemHandle(path);
    }
    memory.AEGP_FreeMemHandle(path);
    return result;
}

// The footage path of one composition layer, when it is a footage item with a ".abc" file.
bool alembicPathOfLayer(const AEGP_LayerSuite14& layers14, const AEGP_ItemSuite14& items,
                        const AEGP_FootageSuite11& footage, const AEGP_MemorySuite1& memory,
                        AEGP_LayerH layer, char (&utf8)[kPathBufferSize]) {
    return footagePathOfLayer(layers14, items, footage, memory, layer, utf8) == LayerFile::Path &&
           HasAlembicExtension(utf8);
}

bool copyPath(const char* utf8, char* buffer, size_t bufferSize) {
    const size_t length = std::strlen(utf8);
    if (length + 1 > bufferSize) return false;  // a cut path would name another file
    std::memcpy(buffer, utf8, length + 1);
    return true;
}

bool findAlembicPath(const PF_InData* in_data, char* buffer, size_t bufferSize) {
    const SPBasicSuite* basic = in_data->pica_basicP;
    ScopedSuite<AEGP_PFInterfaceSuite1> pfInterface(basic);
    ScopedSuite<AEGP_LayerSuite14> layers14(basic);
    ScopedSuite<AEGP_LayerSuite11> layers11(basic);
    ScopedSuite<AEGP_ItemSuite14> items(basic);
    ScopedSuite<AEGP_FootageSuite11> footage(basic);
    ScopedSuite<AEGP_MemorySuite1> memory(basic);
    if (!pfInterface || !layers14 || !layers11 || !items || !footage || !memory) return false;

    AEGP_LayerH effectLayer = nullptr;
    if (pfInterface->AEGP_GetEffectLayer(in_data->effect_ref, &effectLayer) != A_Err_NONE ||
        effectLayer == nullptr)
        return false;
    AEGP_CompH comp = nullptr;
    if (layers14->AEGP_GetLayerParentComp(effectLayer, &comp) != A_Err_NONE || comp == nullptr) return false;
    A_long count = 0;
    if (layers11->AEGP_GetCompNumLayers(comp, &count) != A_Err_NONE) return false;

    for (A_long i = 0; i < count; ++i) {
        AEGP_LayerH layer = nullptr;
        if (layers11->AEGP_GetCompLayerByIndex(comp, i, &layer) != A_Err_NONE || layer == nullptr) continue;
        char utf8[kPathBufferSize];
        if (!alembicPathOfLayer(*layers14, *items, *footage, *memory, layer, utf8)) continue;
        return copyPath(utf8, buffer, bufferSize);
    }
    return false;
}

// The Alembic file for the layer `chosenBy` names: its own file when it is one; none when it has no
// file (a solid chosen as the mesh); otherwise the composition's first. Projects saved with the plate
// or another footage layer as 3D Source rely on that search finding the composition's file.
bool findSourcePath(const PF_InData* in_data, PF_ParamIndex chosenBy, char* buffer, size_t bufferSize) {
    AEGP_LayerH chosen = nullptr;
    const PF_Err err =
        GetChosenLayer(in_data, A_Time{in_data->current_time, in_data->time_scale}, chosenBy, chosen);
    throwIfOutOfMemory(err);
    if (err == PF_Err_NONE && chosen != nullptr) {
        const SPBasicSuite* basic = in_data->pica_basicP;
        ScopedSuite<AEGP_LayerSuite14> layers14(basic);
        ScopedSuite<AEGP_ItemSuite14> items(basic);
        ScopedSuite<AEGP_FootageSuite11> footage(basic);
        ScopedSuite<AEGP_MemorySuite1> memory(basic);
        if (layers14 && items && footage && memory) {
            char utf8[kPathBufferSize];
            switch (footagePathOfLayer(*layers14, *items, *footage, *memory, chosen, utf8)) {
                case LayerFile::None:
                    return false;
                case LayerFile::Path:
                    if (HasAlembicExtension(utf8)) return copyPath(utf8, buffer, bufferSize);
                    break;
                case LayerFile::Unknown:
                    break;
            }
        }
    }
    return findAlembicPath(in_data, buffer, bufferSize);
}

}  // namespace

bool HasAlembicExtension(const char* path) {
    if (path == nullptr) return false;
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && strcasecmp(dot, ".abc") == 0;
}

bool GetLayerSourcePath(const PF_InData* in_data, const PF_LayerDef* layer, PF_ParamIndex chosenBy,
                        char* buffer, size_t bufferSize) {
    if (in_data == nullptr || layer == nullptr || layer->data == nullptr || buffer == nullptr ||
        bufferSize == 0)
        return false;
    try {
        return findSourcePath(in_data, chosenBy, buffer, bufferSize);
    } catch (const std::bad_alloc&) {
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (...) {
        return false;
    }
}

InputType DetectInputType(const PF_InData* in_data, const PF_LayerDef* layer, PF_ParamIndex chosenBy) {
    if (layer == nullptr || layer->data == nullptr) return InputType::None;
    char path[kPathBufferSize];
    if (GetLayerSourcePath(in_data, layer, chosenBy, path, sizeof path) && HasAlembicExtension(path))
        return InputType::Alembic;
    if (layer->width <= 0 || layer->height <= 0) return InputType::Unsupported;
    return InputType::Native;
}

bool IsAlembicFootageLayer(const PF_InData* in_data, AEGP_LayerH layer) {
    if (in_data == nullptr || layer == nullptr) return false;
    try {
        const SPBasicSuite* basic = in_data->pica_basicP;
        ScopedSuite<AEGP_LayerSuite14> layers14(basic);
        ScopedSuite<AEGP_ItemSuite14> items(basic);
        ScopedSuite<AEGP_FootageSuite11> footage(basic);
        ScopedSuite<AEGP_MemorySuite1> memory(basic);
        if (!layers14 || !items || !footage || !memory) return false;
        char utf8[kPathBufferSize];
        return alembicPathOfLayer(*layers14, *items, *footage, *memory, layer, utf8);
    } catch (const std::bad_alloc&) {
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (...) {
        return false;
    }
}
