#!/bin/bash
# Peak resident memory of one frame through `drapeon render`, at 1080p and 4K, 8-bit and float, beside
# the buffers of the frame in flight (input + output at the frame's depth, and a 32-bit depth value per
# pixel). The perf-anchor plate is scaled to each size; 8-bit frames go PNG to PNG, float frames EXR to
# EXR. "fixed" is the same render of a 64 x 36 plate (libraries, the effect, the scene): what a frame
# adds is peak - fixed. Usage: bench/tool_memory.sh [build dir]   Env: DEVICES (default "cpu gpu"),
# UNSEEN (default transparent), OUT (default /tmp/drapeon-tool-memory).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../build}"
ANCHOR="$HERE/../../shared/perf-anchor"
OUT="${OUT:-/tmp/drapeon-tool-memory}"
mkdir -p "$OUT"

plate() {  # name width height float?
    [ -f "$OUT/$1" ] && return
    if [ "$4" = 1 ]; then
        oiiotool "$ANCHOR/footage.png" --resize "$2x$3" -d float -o "$OUT/$1"
    else
        oiiotool "$ANCHOR/footage.png" --resize "$2x$3" -o "$OUT/$1"
    fi
}
plate tiny.png 64 36 0
plate p1080.png 1920 1080 0
plate p2160.png 3840 2160 0
plate p1080.exr 1920 1080 1
plate p2160.exr 3840 2160 1

python3 - "$BUILD/tools/drapeon/drapeon" "$ANCHOR/scene.abc" "$OUT" "${DEVICES:-cpu gpu}" \
    "${UNSEEN:-transparent}" <<'PY'
import resource, subprocess, sys, os
drapeon, scene, out, devices, unseen = sys.argv[1:6]

def peak_mb(plate, device):
    # Each render in a child of its own, so that its peak is not hidden by an earlier, larger one.
    code = ("import resource,subprocess,sys;"
            "subprocess.run(sys.argv[1:],check=True,stdout=subprocess.DEVNULL);"
            "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
    ext = os.path.splitext(plate)[1]
    cmd = [drapeon, "render", "--scene", scene, "--plate", os.path.join(out, plate),
           "--out", os.path.join(out, "out-" + device + ext), "--device", device, "--overwrite",
           "--quiet", "--threads", "1", "--unseen", unseen]
    kb = int(subprocess.run([sys.executable, "-c", code] + cmd, check=True, capture_output=True,
                            text=True).stdout)
    return kb / 1024.0

print(f"peak resident memory of one frame through drapeon render (MB; --unseen {unseen})")
print(f"{'device':6} {'frame':14} {'buffers':>8} {'peak':>8} {'fixed':>7} {'peak-fixed':>10} {'(peak-fixed)/buffers':>21}")
for device in devices.split():
    fixed = peak_mb("tiny.png", device)
    for plate, w, h, bpp in (("p1080.png", 1920, 1080, 4), ("p2160.png", 3840, 2160, 4),
                             ("p1080.exr", 1920, 1080, 16), ("p2160.exr", 3840, 2160, 16)):
        buffers = w * h * (2 * bpp + 4) / 2**20
        peak = peak_mb(plate, device)
        label = f"{w}x{h} {'8-bit' if bpp == 4 else 'float'}"
        print(f"{device:6} {label:14} {buffers:8.0f} {peak:8.0f} {fixed:7.0f} {peak - fixed:10.0f} "
              f"{(peak - fixed) / buffers:21.2f}")
PY
