// The host's pixel utilities, with a missing callback reported as a bad callback (516).
#pragma once

#include "platform/pf_errors.h"
#include "platform/pf_in_data.h"

// Copies the whole of `src` into `dst` with the host's copy.
PF_Err hostCopy(PF_InData* in_data, PF_EffectWorld* src, PF_EffectWorld* dst);

// Fills the whole world with an 8-bit colour (the host converts it to the world's depth).
PF_Err hostFill(PF_InData* in_data, PF_EffectWorld* world, const PF_Pixel& color);
