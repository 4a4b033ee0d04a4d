#!/bin/bash
# Measures the CPU renderers beside Mesa's llvmpipe on the perf-anchor workload, in one sitting, and
# prints milliseconds per frame with the ratios (ours / llvmpipe's ssaa rows; below 1.0 is faster).
# Usage: bench/speed_vs_llvmpipe.sh [build dir]   Env: FRAMES (default 20), REPEAT (default 3 rounds),
# BASELINE (another build dir, e.g. of main before a change: measured in the same rounds, its ratios
# printed beside). Each round also records the load average, since the machine may be shared.
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$HERE/../build}"
ANCHOR="$HERE/../../shared/perf-anchor"
OUT="${OUT:-/tmp/perf-anchor-speed}"
REPEAT="${REPEAT:-3}"
mkdir -p "$OUT"

# Rounds of llvmpipe then ours, so that both see the same load on a shared machine.
rm -f "$OUT"/round-*.txt "$OUT"/drapeon-*.json "$OUT"/baseline-*.json "$OUT"/load.txt
ours() {
    "$1/bench/drapeon_bench" --benchmark_filter="$2" --benchmark_min_time=0.5 --benchmark_format=json
}
for r in $(seq 1 "$REPEAT"); do
    cut -d' ' -f1 /proc/loadavg >>"$OUT/load.txt"
    OUT="$OUT" THREADS="1 2" REPEAT=1 bash "$ANCHOR/run.sh" "${FRAMES:-20}" >/dev/null 2>&1
    cat "$OUT"/results-T*.txt >"$OUT/round-$r.txt"
    ours "$BUILD" '^Anchor' >"$OUT/drapeon-$r.json"
    if [ -n "${BASELINE:-}" ]; then ours "$BASELINE" '^Anchor(Unwrap|Rewrap)/fast' >"$OUT/baseline-$r.json"; fi
done
cut -d' ' -f1 /proc/loadavg >>"$OUT/load.txt"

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
def medians(pattern, key="real_time"):
    runs = {}
    for name in glob.glob(out + pattern):
        for b in json.load(open(name))["benchmarks"]:
            if b.get("run_type") != "iteration": continue
            runs.setdefault(b["run_name"].replace("/real_time", ""), []).append(b[key])
    return {k: statistics.median(x) for k, x in runs.items()}
ours, base = medians("/drapeon-*.json"), medians("/baseline-*.json")
# One thread works on the benchmark's own thread, so its CPU time is the frame's whatever the load.
ours_cpu, base_cpu = medians("/drapeon-*.json", "cpu_time"), medians("/baseline-*.json", "cpu_time")
def our(job, kind, bits, threads, runs=ours):
    return runs.get(f"Anchor{job}/{kind}/bits:{bits}/threads:{threads}")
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
if base:
    print("baseline (BASELINE build, same rounds): fast 1T / LP 1T and fast all / LP 2T, baseline -> this build")
    for job, gljobs in (("Unwrap", ("unwrap-fd", "unwrap-vz")), ("Rewrap", ("rewrap",))):
        for bits, fmt in ((8, "RGBA8"), (32, "RGBA32F")):
            for gj in gljobs:
                l1, l2 = gl.get((gj, fmt, 1)), gl.get((gj, fmt, 2))
                b1, ba = our(job, "fast", bits, 1, base), our(job, "fast", bits, 0, base)
                f1, fa = our(job, "fast", bits, 1), our(job, "fast", bits, 0)
                r = lambda a, b: f"{a / b:.2f}" if a and b else "-"
                c0, c1 = our(job, "fast", bits, 1, base_cpu), our(job, "fast", bits, 1, ours_cpu)
                print(f"{gj:9} {fmt:8} 1T {r(b1, l1):>5} -> {r(f1, l1):>5}   all {r(ba, l2):>5} -> {r(fa, l2):>5}"
                      f"   (ms {b1 or 0:.0f} -> {f1 or 0:.0f}, {ba or 0:.0f} -> {fa or 0:.0f};"
                      f" 1T CPU ms {c0 or 0:.0f} -> {c1 or 0:.0f})")
print("1-minute load average at each round's start and at the end:", " ".join(open(out + "/load.txt").read().split()))
PY
