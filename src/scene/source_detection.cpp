#include "scene/source_detection.h"

#include <strings.h>
#include <cstring>
#include <new>

#include "platform/pf_errors.h"
#include "platform/scoped_suite.h"
#include "platform/text_conversion.h"

namespace {

constexpr size_t kPathBufferSize = 2048;

// The footage path of one composition layer, when it is a footage item with a ".abc" file. Every
// memory handle obtained is freed before returning.
bool alembicPathOfLayer(const AEGP_LayerSuite14& layers14, const AEGP_ItemSuite14& items,
                        const AEGP_FootageSuite11& footage, const AEGP_MemorySuite1& memory,
                        AEGP_LayerH layer, char (&utf8)[kPathBufferSize]) {
    AEGP_ItemH item = nullptr;
    if (layers14.AEGP_GetLayerSourceItem(layer, &item) != A_Err_NONE || item == nullptr) return false;
    AEGP_ItemType type = AEGP_ItemType_NONE;
    if (items.AEGP_GetItemType(item, &type) != A_Err_NONE || type != AEGP_ItemType_FOOTAGE) return false;
    AEGP_FootageH main = nullptr;
    if (footage.AEGP_GetMainFootageFromItem(item, &main) != A_Err_NONE || main == nullptr) return false;
    AEGP_MemHandle path = nullptr;
    if (footage.AEGP_GetFootagePath(main, 0, 0, &path) != A_Err_NONE || path == nullptr) return false;

    bool found = false;
    void* text = nullptr;
    if (memory.AEGP_LockMemHandle(path, &text) == A_Err_NONE) {
        if (text != nullptr) {
            const size_t bytes = Utf16ToUtf8(static_cast<const A_UTF16Char*>(text), utf8, kPathBufferSize);
            found = bytes > 4 && HasAlembicExtension(utf8);
        }
        memory.AEGP_UnlockMemHandle(path);
    }
    memory.AEGP_FreeMemHandle(path);
    return found;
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
        const size_t length = std::strlen(utf8);
        if (length + 1 > bufferSize) return false;
        std::memcpy(buffer, utf8, length + 1);
        return true;
    }
    return false;
}

}  // namespace

bool HasAlembicExtension(const char* path) {
    if (path == nullptr) return false;
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && strcasecmp(dot, ".abc") == 0;
}

bool GetLayerSourcePath(const PF_InData* in_data, const PF_LayerDef* layer, char* buffer, size_t bufferSize) {
    if (in_data == nullptr || layer == nullptr || layer->data == nullptr || buffer == nullptr ||
        bufferSize == 0)
        return false;
    try {
        return findAlembicPath(in_data, buffer, bufferSize);
    } catch (const std::bad_alloc&) {
        throw;  // running out of memory is not a missing scene: the host reports it
    } catch (...) {
        return false;
    }
}

InputType DetectInputType(const PF_InData* in_data, const PF_LayerDef* layer) {
    if (layer == nullptr || layer->data == nullptr) return InputType::None;
    char path[kPathBufferSize];
    if (GetLayerSourcePath(in_data, layer, path, sizeof path) && HasAlembicExtension(path))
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
