// What the user picked as 3D Source: an Alembic file brought in as footage, a layer of the
// composition, or nothing usable; and the Alembic file behind the composition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/aegp_types.h"
#include "platform/pf_in_data.h"

enum class InputType : int32_t {
    None = 0,         // no layer, or a layer without pixels
    Alembic = 1,      // the composition holds an Alembic footage layer
    Native = 2,       // a layer with pixels and a positive size
    Unsupported = 3,  // a layer with pixels whose width or height is not positive
};

// The file ends in ".abc", ignoring case (the part from its last '.').
bool HasAlembicExtension(const char* path);

// Classifies the layer part of a layer parameter.
InputType DetectInputType(const PF_InData* in_data, const PF_LayerDef* layer);

// When `layer` holds pixels, finds the first layer (in composition layer order) of the effect's
// composition whose main footage is a ".abc" file and writes its UTF-8 path into `buffer`. The chosen
// layer itself only has to be present. False when there is none, a host call fails, or the path does
// not fit `bufferSize` (a cut path would name another file).
bool GetLayerSourcePath(const PF_InData* in_data, const PF_LayerDef* layer, char* buffer, size_t bufferSize);

// Whether `layer` itself is a footage layer whose main file is a ".abc" file (unlike
// GetLayerSourcePath, which looks through the whole composition).
bool IsAlembicFootageLayer(const PF_InData* in_data, AEGP_LayerH layer);
