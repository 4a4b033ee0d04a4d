// Where a composition frame reads the Alembic archive, worked out the way the effect and its loaders
// do (composition time, Frame Offset, Frame Rate Override, Blender's one-frame shift), and the way
// back from an archive time to the plate frame that reads it.
#pragma once

#include "drapeon/render_options.h"
#include "drapeon/sequence/comp_time.h"
#include "scene/alembic/archive_opening.h"

namespace cli {

// The time the effect asks the loaders for at composition frame `compFrame` (seconds).
float effectAlembicTime(const EffectControls& controls, const Timebase& timebase, int compFrame);

// The archive time whose samples that frame shows: the effect's time with the loaders' Blender shift.
double archiveSampleTime(const EffectControls& controls, const Timebase& timebase, int compFrame,
                         const SourceApplication& source);

// The plate frame that reads archive time `seconds` with the controls at their defaults, when the
// plate's frame `firstFrame` sits at composition time 0 and the composition runs at `fps`.
double plateFrameOfArchiveTime(double seconds, double fps, const SourceApplication& source, int firstFrame);

}  // namespace cli
