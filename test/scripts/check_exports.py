#!/usr/bin/env python3
"""The library exports the table pointer and the nineteen instances as data,
and no trap under a kernel's name. The instances are the targets of the two
lists of the generated registry, tesmira_targets.h (second argument)."""
import re
import subprocess
import sys


def target_names(header):
    text = open(header).read().replace("\\\n", " ")
    names = []
    for macro in ("TESMIRA_FILLED_TARGETS", "TESMIRA_ZERO_TARGETS"):
        body = re.search(r"#define %s\(X\)(.*)" % macro, text).group(1)
        names += re.findall(r"X\(([A-Z0-9]+)\)", body)
    return names


TARGETS = target_names(sys.argv[2])
if len(TARGETS) != 19:
    sys.exit("expected 19 targets in %s, found %d" % (sys.argv[2], len(TARGETS)))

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
