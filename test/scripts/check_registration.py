#!/usr/bin/env python3
"""Checks, for the flag lines of processor classes in a folder, that every
CTest test that names a kernel table (TESMIRA_CORETYPE=<name> or
TESMIRA_TEST_TABLE=<TARGET> in its environment) is registered in the build
whose library runs that table on such a processor, and in no other: the
production build where its library runs the table, else the emulation build
(-DTESMIRA_SIMD_EMULATION=ON -DTESMIRA_EMULATION_TESTS=ON) where that build
runs at all and its library runs the table, else neither. What the libraries
run comes from the library's own reading (the table_runs tool); where the
tests land, from configuring the project with -DTESMIRA_HOST_CPU_FLAGS for
each line, both builds, and listing their tests. Every table that a build
runs must have its place test there, and the production build's word on
whether the emulation build runs (emulation_build_here.txt, which `bash
cmake/dev.sh test` reads) must agree.

Arguments: --source DIR --tool PATH --flags DIR --work DIR [--cmake PATH]
[--ctest PATH] [--jobs N]."""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys

TABLE_VARS = ("TESMIRA_CORETYPE=", "TESMIRA_TEST_TABLE=")


def library_view(tool, flags):
    out = subprocess.run([tool], input=flags, capture_output=True, text=True, check=True).stdout
    emulation_runs = False
    expected = {}
    for line in out.splitlines():
        f = line.split()
        if f[0] == "emulation-build":
            emulation_runs = f[1] == "1"
            continue
        production, emulation = f[1] == "1", f[2] == "1"
        expected[f[0]] = ("production" if production else
                          "emulation" if emulation_runs and emulation else "none")
    return emulation_runs, expected


def configure(args, flags, build, where):
    options = ["-DCMAKE_BUILD_TYPE=Release", "-DTESMIRA_HOST_CPU_FLAGS=" + flags]
    if build == "emulation":
        options += ["-DTESMIRA_SIMD_EMULATION=ON", "-DTESMIRA_EMULATION_TESTS=ON",
                    "-DTESMIRA_BUILD_BENCH=OFF"]
    r = subprocess.run([args.cmake, "-S", args.source, "-B", where] + options,
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError("configure failed in %s:\n%s" % (where, r.stdout[-3000:] + r.stderr[-3000:]))
    listing = subprocess.run([args.ctest, "--test-dir", where, "--show-only=json-v1"],
                             capture_output=True, text=True, check=True).stdout
    tables = {}  # table -> test names
    for test in json.loads(listing)["tests"]:
        for prop in test.get("properties", []):
            if prop["name"] != "ENVIRONMENT":
                continue
            for e in prop["value"]:
                if e.startswith(TABLE_VARS):
                    tables.setdefault(e.split("=", 1)[1].upper(), []).append(test["name"])
    here = None
    marker = os.path.join(where, "emulation_build_here.txt")
    if os.path.exists(marker):
        with open(marker) as f:
            here = f.read().strip()
    return tables, here


def check_class(args, name):
    with open(os.path.join(args.flags, name)) as f:
        flags = " ".join(f.read().split())
    emulation_runs, expected = library_view(args.tool, flags)
    errors = []
    registered = {}
    for build in ("production", "emulation"):
        where = os.path.join(args.work, "%s-%s" % (name, build))
        registered[build], here = configure(args, flags, build, where)
        shutil.rmtree(where, ignore_errors=True)
        if build == "production" and (here == "yes") != emulation_runs:
            errors.append("the production build says the emulation build runs: %r, the library: %s"
                          % (here, emulation_runs))
    for table, want in sorted(expected.items()):
        for build in ("production", "emulation"):
            tests = registered[build].get(table, [])
            if build == want and not any(t.startswith("place_") for t in tests):
                errors.append("%s runs in the %s build but its place test is not registered there"
                              % (table, build))
            if build != want and tests:
                errors.append("%s runs in %s, but the %s build registers %d of its tests (%s, ...)"
                              % (table, want if want != "none" else "no build", build, len(tests),
                                 tests[0]))
    unknown = (set(registered["production"]) | set(registered["emulation"])) - set(expected)
    for table in sorted(unknown):
        errors.append("tests name %s, which the library does not know" % table)
    summary = ", ".join("%s %s" % (t, w[0]) for t, w in sorted(expected.items()))
    return name, errors, summary


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    p.add_argument("--tool", required=True)
    p.add_argument("--flags", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--cmake", default="cmake")
    p.add_argument("--ctest", default="ctest")
    p.add_argument("--jobs", type=int, default=4)
    args = p.parse_args()
    classes = sorted(f for f in os.listdir(args.flags) if not f.endswith(".md"))
    os.makedirs(args.work, exist_ok=True)
    failed = False
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, errors, summary in pool.map(lambda c: check_class(args, c), classes):
            print("%s: %s (p production, e emulation, n none)" % (name, summary))
            for e in errors:
                print("  " + e)
            failed |= bool(errors)
    shutil.rmtree(args.work, ignore_errors=True)
    print("FAILED" if failed else "ok: %d processor classes" % len(classes))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
