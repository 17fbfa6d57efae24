#!/usr/bin/env python3
"""The library exports the table pointer and the nineteen instances as data,
and no trap under a kernel's name."""
import subprocess
import sys

TARGETS = ["PRESCOTT", "CORE2", "NEHALEM", "BARCELONA", "SANDYBRIDGE",
           "BULLDOZER", "PILEDRIVER", "STEAMROLLER", "EXCAVATOR", "HASWELL",
           "ZEN", "SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS", "KATMAI",
           "COPPERMINE", "NORTHWOOD", "BANIAS", "ATHLON"]

out = subprocess.run(["nm", "-D", "--defined-only", sys.argv[1]], check=True,
                     capture_output=True, text=True).stdout
kinds = {}
for line in out.splitlines():
    parts = line.split()
    if len(parts) >= 3:
        kinds[parts[2]] = parts[1]
errors = []
for name in ["kolvane"] + ["kolvane_" + t for t in TARGETS]:
    if kinds.get(name) not in ("B", "D"):
        errors.append("%s not exported as data (%s)" % (name, kinds.get(name)))
for name, kind in kinds.items():
    if "trap" in name:
        errors.append("trap exported: " + name)
print("\n".join(errors) or "ok: kolvane and %d instances" % len(TARGETS))
sys.exit(1 if errors else 0)
