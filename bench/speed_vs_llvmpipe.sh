#!/bin/bash
# Measures the CPU renderers beside Mesa's llvmpipe on the perf-anchor workload, in one sitting, and
# prints milliseconds per frame with the ratios (ours / llvmpipe's ssaa rows; below 1.0 is faster).
# Usage: bench/speed_vs_llvmpipe.sh [build dir]   Env: FRAMES (default 20), REPEAT (default 3 rounds).
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../build}"
ANCHOR="$HERE/../../shared/perf-anchor"
OUT="${OUT:-/tmp/perf-anchor-speed}"
REPEAT="${REPEAT:-3}"
mkdir -p "$OUT"

# Rounds of llvmpipe then ours, so that both see the same load on a shared machine.
rm -f "$OUT"/round-*.txt "$OUT"/drapeon-*.json
for r in $(seq 1 "$REPEAT"); do
    OUT="$OUT" THREADS="1 2" REPEAT=1 bash "$ANCHOR/run.sh" "${FRAMES:-20}" >/dev/null 2>&1
    cat "$OUT"/results-T*.txt >"$OUT/round-$r.txt"
    "$BUILD/bench/drapeon_bench" --benchmark_filter='^Anchor' --benchmark_min_time=0.5 \
        --benchmark_format=json >"$OUT/drapeon-$r.json"
done

python3 - "$OUT" <<'PY'
import glob, json, statistics, sys
out = sys.argv[1]
gl = {}
for name in glob.glob(out + "/round-*.txt"):
    for line in open(name):
        if not line.startswith("ROW "): continue
        v = dict(kv.split("=", 1) for kv in line.split()[1:])
        if v["aa"] != "ssaa": continue
        gl.setdefault((v["job"], v["fmt"], int(v["threads"])), []).append(float(v["render_ms"]))
gl = {k: statistics.median(x) for k, x in gl.items()}
ours = {}
for name in glob.glob(out + "/drapeon-*.json"):
    for b in json.load(open(name))["benchmarks"]:
        if b.get("run_type") != "iteration": continue
        ours.setdefault(b["run_name"].replace("/real_time", ""), []).append(b["real_time"])
ours = {k: statistics.median(x) for k, x in ours.items()}
def our(job, kind, bits, threads):
    return ours.get(f"Anchor{job}/{kind}/bits:{bits}/threads:{threads}")
print("ms per frame, 1920x1080, 4 samples/pixel; llvmpipe = ssaa render (draw + resolve + finish); medians over rounds")
print(f"{'job':8} {'fmt':8} {'llvmpipe 1T':>11} {'2T':>7} | {'plain 1T':>8} {'fast 1T':>8} {'fast all':>8} | {'fast 1T/LP1':>11} {'fast all/LP2':>12} {'plain/fast all':>14}")
for job, gljobs in (("Unwrap", ("unwrap-fd", "unwrap-vz")), ("Rewrap", ("rewrap",))):
    for bits, fmt in ((8, "RGBA8"), (32, "RGBA32F")):
        p, f1, fa = our(job, "plain", bits, 1), our(job, "fast", bits, 1), our(job, "fast", bits, 0)
        for gj in gljobs:
            l1, l2 = gl.get((gj, fmt, 1)), gl.get((gj, fmt, 2))
            r = lambda a, b: f"{a / b:.2f}" if a and b else "-"
            n = lambda a: f"{a:.1f}" if a else "-"
            print(f"{gj:9} {fmt:8} {n(l1):>10} {n(l2):>7} | {n(p):>8} {n(f1):>8} {n(fa):>8} | {r(f1, l1):>11} {r(fa, l2):>12} {r(p, fa):>14}")
w8, w32 = ours.get("AnchorWireframe/plain/bits:8/threads:1"), ours.get("AnchorWireframe/plain/bits:32/threads:1")
print(f"wireframe (plain, 1 thread): {w8:.1f} ms 8-bit, {w32:.1f} ms float" if w8 and w32 else "wireframe: -")
PY
