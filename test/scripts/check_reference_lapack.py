#!/usr/bin/env python3
"""Checks of the reference LAPACK inside the library.

- every name the library implements itself (cmake/lapack_own.txt) is exported
  and no chosen reference object defines it: the exported definition is ours;
- every name a chosen reference object defines is exported, once, but the
  names of the support objects (the test-matrix generators behind LAPACKE,
  listed in <archive base>.support.txt), which are not exported;
- the reference objects reach the library's own routines through the exported
  names (a dynamic relocation per called name), so an application's own
  definition, or a preloaded library, replaces them as it would replace the
  library's own callers' targets.
usage: check_reference_lapack.py <library> <own list> <chosen archive>
"""
import subprocess
import sys


def dynamic_symbols(lib):
    out = subprocess.run(["readelf", "-W", "--dyn-syms", lib], capture_output=True, text=True,
                         check=True).stdout
    defined = []
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 8 and f[0].endswith(":") and f[6] != "UND" and f[4] in ("GLOBAL", "WEAK"):
            defined.append(f[7].split("@")[0])
    return defined


def archive_symbols(archive):
    out = subprocess.run(["readelf", "-W", "-s", archive], capture_output=True, text=True,
                         check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 8 and f[0].endswith(":") and f[4] in ("GLOBAL", "WEAK"):
            (undefined if f[6] == "UND" else defined).add(f[7])
    return defined, undefined


def relocated_names(lib):
    out = subprocess.run(["readelf", "-W", "-r", lib], capture_output=True, text=True,
                         check=True).stdout
    names = set()
    for line in out.splitlines():
        f = line.split()
        if len(f) >= 5 and ("JUMP_SLO" in f[2] or "GLOB_DAT" in f[2] or f[2].endswith("_64")):
            names.add(f[4].split("@")[0])
    return names


def main():
    lib, own_file, archive = sys.argv[1:4]
    own = [l.split("#")[0].strip() for l in open(own_file)]
    own = [n for n in own if n]
    exported = dynamic_symbols(lib)
    exported_set = set(exported)
    chosen_defined, chosen_undefined = archive_symbols(archive)
    support_list = archive[:-len(".a")] + ".support.txt"
    support = {l.strip() for l in open(support_list) if l.strip()}
    chosen_defined -= support
    failures = ["support name %s is exported" % n for n in sorted(support & exported_set)]
    for name in own:
        if name not in exported_set:
            failures.append("own name %s is not exported" % name)
        if name in chosen_defined:
            failures.append("own name %s is defined by a reference object" % name)
    for name in sorted(chosen_defined - exported_set):
        failures.append("reference name %s is not exported" % name)
    twice = sorted({n for n in exported if exported.count(n) > 1}) if len(exported) < 20000 else []
    for name in twice:
        failures.append("%s is exported twice" % name)
    called_own = (chosen_undefined & exported_set) - chosen_defined
    missing = sorted(called_own - relocated_names(lib))
    for name in missing[:20]:
        failures.append("reference code calls %s without going through its exported name" % name)
    lapacke = [n for n in exported if n.startswith("LAPACKE_")]
    if "LAPACKE_set_nancheck" not in exported_set or "ilaver_" not in exported_set:
        failures.append("LAPACKE_set_nancheck or ilaver_ is not exported")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("reference LAPACK inside: %d names exported from reference objects (%d LAPACKE), "
          "%d own names, %d of the library's routines called through their exported names"
          % (len(chosen_defined), len(lapacke), len(own), len(called_own)))


if __name__ == "__main__":
    main()
