// What the user picked as 3D Source: an Alembic file brought in as footage, a layer of the
// composition, or nothing usable; and the Alembic file behind the composition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/aegp_types.h"
#include "platform/pf_in_data.h"

enum class InputType : int32_t {
    None = 0,         // no layer, or a layer without pixels
    Alembic = 1,      // the chosen layer is an Alembic footage layer, or leads to the composition's
    Native = 2,       // a layer with pixels and a positive size
    Unsupported = 3,  // a layer with pixels whose width or height is not positive
};

// The file ends in ".abc", ignoring case (the part from its last '.').
bool HasAlembicExtension(const char* path);

// Classifies the layer part of layer parameter `chosenBy` (host order).
InputType DetectInputType(const PF_InData* in_data, const PF_LayerDef* layer, PF_ParamIndex chosenBy);

// When `layer` (the pixels of layer parameter `chosenBy`, host order) holds pixels, writes the UTF-8
// path of the Alembic file behind it into `buffer`. The layer the parameter names decides: a ".abc"
// footage layer gives its own file; a layer without a file (a solid, a nested composition) gives none;
// other footage, or a layer the host cannot name, gives the first ".abc" footage layer of the effect's
// composition (in composition layer order). False when there is none, a host call fails, or the path
// does not fit `bufferSize` (a cut path would name another file). Out of memory is thrown.
bool GetLayerSourcePath(const PF_InData* in_data, const PF_LayerDef* layer, PF_ParamIndex chosenBy,
                        char* buffer, size_t bufferSize);

// Whether `layer` itself is a footage layer whose main file is a ".abc" file (unlike
// GetLayerSourcePath, which may look through the whole composition).
bool IsAlembicFootageLayer(const PF_InData* in_data, AEGP_LayerH layer);
