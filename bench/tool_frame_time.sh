#!/bin/bash
# The tool's wall time per frame on a sequence of perf-anchor frames, beside the time the image reads
# and writes alone take. One thread first: its "read" and "write" figures are the reads and writes with
# nothing else running beside them; then the default (frames in parallel, one per core), whose wall
# time is what a user waits. Usage: bench/tool_frame_time.sh [build dir]   Env: FRAMES (default 12),
# DEVICE (default cpu), UNSEEN (default transparent), OUT (default /tmp/drapeon-tool-frame-time).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../build}"
ANCHOR="$HERE/../../shared/perf-anchor"
OUT="${OUT:-/tmp/drapeon-tool-frame-time}"
FRAMES="${FRAMES:-12}"
mkdir -p "$OUT"
for f in $(seq 1 "$FRAMES"); do cp -f "$ANCHOR/footage.png" "$OUT/$(printf 'plate.%04d.png' "$f")"; done

run() {  # threads option, json file
    "$BUILD/tools/drapeon/drapeon" render --scene "$ANCHOR/scene.abc" --plate "$OUT/plate.####.png" \
        --out "$OUT/out.####.png" --device "${DEVICE:-cpu}" --unseen "${UNSEEN:-transparent}" \
        --overwrite --quiet --stats-json "$2" $1
}
run "--threads 1" "$OUT/one.json"
run "" "$OUT/all.json"

python3 - "$OUT/one.json" "$OUT/all.json" <<'PY'
import json, sys
one, all_ = (json.load(open(p)) for p in sys.argv[1:3])
n = one["frames"]
io = (one["seconds"]["read"] + one["seconds"]["write"]) / n
print(f"{n} perf-anchor frames, 1920x1080 8-bit PNG, device {one['device']}; ms per frame")
print(f"reads + writes alone (one thread): {1000 * io:.0f} "
      f"(read {1000 * one['seconds']['read'] / n:.0f}, write {1000 * one['seconds']['write'] / n:.0f})")
for name, s in (("one thread", one), ("default threads", all_)):
    wall = s["seconds"]["total"] / s["frames"]
    print(f"{name:16}: wall {1000 * wall:.0f} per frame (render {1000 * s['seconds']['render'] / s['frames']:.0f}"
          f" summed over frames) = {wall / io:.2f} x reads + writes")
PY
