#!/usr/bin/env python3
"""Checks `abcdump --scene` on archives of the shared corpus: the JSON shape, the loaded counts and
the camera following its animated transform. Exits 77 (skipped) without the corpus."""
import json
import math
import os
import subprocess
import sys

abcdump, corpus = sys.argv[1], sys.argv[2]
real = os.path.join(corpus, "real")
if not os.path.isdir(real):
    print(f"no Alembic corpus at {real}")
    sys.exit(77)

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def scene(name, *args):
    out = subprocess.run([abcdump, "--scene", *args, os.path.join(real, name)],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


# Two triangles (4 positions, no UVs): every mesh index, combined (0), by entry (1) and first mesh (5).
for index, path in (("0", "Combined"), ("1", "ABC/pCube1/pCubeShape1"), ("5", "ABC/pCube1/pCubeShape1")):
    d = scene("maya_trianglesNoWidth_noNormals_1f_24fps.abc", "--time", "0", "--geometry-index", index)
    m = d["mesh"]
    check(d["meshLoaded"] and m["loaded"] and m["geometryPath"] == path, f"index {index}: {m['geometryPath']}")
    check((m["vertices"], m["triangles"]) == (4, 2), f"index {index}: counts {m['vertices']} {m['triangles']}")
    check(len(m["firstVertex"]) == 8 and m["normalSum"] == [0, 4, 0], f"index {index}: vertex fields")
    check(not d["cameraLoaded"] and not d["camera"]["valid"], "no camera in a mesh-only file")

# The camera moves from z = 0 to z = -10 over 12.5 s; its lens is 35 mm on a 36 mm back.
for time, z in (("0", 0.0), ("12.5", -10.0)):
    c = scene("maya_camera_ztranslate_300f_24fps.abc", "--time", time)["camera"]
    check(c["valid"] and abs(c["position"][2] - z) < 1e-4, f"camera at {time}: {c['position']}")
    check(abs(c["viewMatrix"][14] + z) < 1e-4 and c["viewMatrix"][15] == 1, f"view matrix at {time}")
    check(abs(c["fov"] - 2 * math.degrees(math.atan(c["apertureX"] / 70.0))) < 1e-3, f"fov {c['fov']}")

# A file with no polygon mesh and a file that is not there: nothing loads, the JSON is still whole.
for name in ("xgen_singleCurve.abc", "no_such_file.abc"):
    d = scene(name, "--time", "0")
    check(not d["meshLoaded"] and "firstVertex" not in d["mesh"] and len(d["camera"]["viewMatrix"]) == 16, name)

# Usage errors: one line on stderr, nothing on stdout, a non-zero exit.
bad = subprocess.run([abcdump, "--scene", "--time", "soon", "x.abc"], capture_output=True, text=True)
check(bad.returncode != 0 and bad.stdout == "" and bad.stderr.count("\n") == 1, "bad --time accepted")

# A file that is not an archive: one line naming it once.
junk = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"abcdump-junk-{os.getpid()}.abc")
with open(junk, "w") as f:
    f.write("not an archive")
try:
    bad = subprocess.run([abcdump, junk], capture_output=True, text=True)
finally:
    os.remove(junk)
check(bad.returncode == 1 and bad.stderr.count("\n") == 1 and bad.stderr.count(junk) == 1,
      f"unreadable archive: {bad.stderr!r}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
