#!/usr/bin/env python3
"""Every cblas_ function the library exports is declared in the public
cblas.h, once, so that C callers can reach it with a checked prototype."""
import re
import subprocess
import sys

lib, header = sys.argv[1], sys.argv[2]
text = open(header).read()
text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
declared = re.findall(r"\b(cblas_\w+)\s*\(", text)
errors = ["declared twice: " + n for n in sorted(set(declared))
          if declared.count(n) > 1]

out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True,
                     capture_output=True, text=True).stdout
exported = set()
for line in out.splitlines():
    parts = line.split()
    if len(parts) >= 3 and parts[2].startswith("cblas_"):
        exported.add(parts[2])
errors += ["exported but not in cblas.h: " + n
           for n in sorted(exported - set(declared))]
print("\n".join(errors) or "ok: %d declared, %d exported" %
      (len(set(declared)), len(exported)))
sys.exit(1 if errors else 0)
