#!/bin/bash
# The tool's wall time per frame on a sequence of perf-anchor frames, beside the time the image reads
# and writes alone take. One thread first: its "read" and "write" figures are the reads and writes with
# nothing else running beside them; then the default (frames in parallel, one per core), whose wall
# time is what a user waits. Two scenes: the perf-anchor's own, whose faces wind counter-clockwise
# as its camera sees them (so the default unwrap, which keeps only front faces, comes out nearly
# empty and cheap to write), and a copy with its faces reversed (bench/flip_winding), which faces
# the camera and gives a full unwrap. Usage: bench/tool_frame_time.sh [build dir]
# Env: FRAMES (default 12), DEVICE (default cpu), UNSEEN (default transparent), SCENES (default
# "anchor facing"), OUT (default /tmp/drapeon-tool-frame-time).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../build}"
ANCHOR="$HERE/../../shared/perf-anchor"
OUT="${OUT:-/tmp/drapeon-tool-frame-time}"
FRAMES="${FRAMES:-12}"
mkdir -p "$OUT"
for f in $(seq 1 "$FRAMES"); do cp -f "$ANCHOR/footage.png" "$OUT/$(printf 'plate.%04d.png' "$f")"; done

run() {  # scene, threads option, json file
    "$BUILD/tools/drapeon/drapeon" render --scene "$1" --plate "$OUT/plate.####.png" \
        --out "$OUT/out.####.png" --device "${DEVICE:-cpu}" --unseen "${UNSEEN:-transparent}" \
        --overwrite --quiet --stats-json "$3" $2
}

for name in ${SCENES:-anchor facing}; do
    scene="$ANCHOR/scene.abc"
    if [ "$name" = facing ]; then
        scene="$OUT/facing.abc"
        "$BUILD/bench/flip_winding" "$ANCHOR/scene.abc" "$scene"
    fi
    run "$scene" "--threads 1" "$OUT/$name-one.json"
    run "$scene" "" "$OUT/$name-all.json"
    python3 - "$name" "$OUT/$name-one.json" "$OUT/$name-all.json" "${UNSEEN:-transparent}" <<'PY'
import json, sys
name, unseen = sys.argv[1], sys.argv[4]
one, all_ = (json.load(open(p)) for p in sys.argv[2:4])
n = one["frames"]
io = (one["seconds"]["read"] + one["seconds"]["write"]) / n
label = "perf-anchor scene" if name == "anchor" else "perf-anchor scene, faces reversed to face the camera"
print(f"{n} frames, {label}, --unseen {unseen}; 1920x1080 8-bit PNG, device {one['device']}; ms per frame")
print(f"reads + writes alone (one thread): {1000 * io:.0f} "
      f"(read {1000 * one['seconds']['read'] / n:.0f}, write {1000 * one['seconds']['write'] / n:.0f})")
for what, s in (("one thread", one), ("default threads", all_)):
    wall = s["seconds"]["total"] / s["frames"]
    print(f"{what:16}: wall {1000 * wall:.0f} per frame (render {1000 * s['seconds']['render'] / s['frames']:.0f}"
          f" summed over frames) = {wall / io:.2f} x reads + writes")
PY
done
