#!/usr/bin/env python3
"""Runs one reference BLAS test program against the built library.

Every routine the input switches on must be defined by the library itself;
the run must end normally, report no failure, and report at least the given
number of passes."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

FAIL = re.compile(r"FAIL|SUSPECT|FATAL|\*\*\*\*\*\*|ILLEGAL|NOT CALLED")
PASS = re.compile(r"PASSED|----- PASS -----")


# A routine line of an input file: its name, then T to test it ("DGEMM  T PUT
# F FOR NO TEST." or "cblas_dgemm  T ...").
ROUTINE_LINE = re.compile(r"^\s*([A-Za-z][A-Za-z0-9_]*)\s+T\b")


def switched_on(input_path):
    """The entry points an input file switches on, as exported names."""
    names = []
    with open(input_path) as f:
        for line in f:
            m = ROUTINE_LINE.match(line)
            if not m:
                continue
            name = m.group(1)
            names.append(name if name.startswith("cblas_") else name.lower() + "_")
    return names


def defined_symbols(lib):
    out = subprocess.run(["nm", "-D", "--defined-only", lib], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--input")
    ap.add_argument("--library", required=True)
    ap.add_argument("--libpath", required=True)
    ap.add_argument("--min-pass", type=int, default=1)
    ap.add_argument("--routines", nargs="*", default=[])
    args = ap.parse_args()

    have = defined_symbols(args.library)
    wanted = list(args.routines)
    if args.input:
        wanted += [r for r in switched_on(args.input) if r not in wanted]
    missing = [r for r in wanted if r not in have]
    if missing:
        print("routines switched on but not defined by the library:", missing)
        return 1

    env = dict(os.environ)
    env["LD_LIBRARY_PATH"] = args.libpath
    ldd = subprocess.run(["ldd", args.program], env=env, capture_output=True,
                         text=True).stdout
    if "libtesmira.so" not in ldd:
        print("the program does not load libtesmira:\n" + ldd)
        return 1

    work = tempfile.mkdtemp(prefix="refprog-")
    try:
        stdin = open(args.input) if args.input else subprocess.DEVNULL
        proc = subprocess.run([args.program], cwd=work, env=env, stdin=stdin,
                              capture_output=True, text=True, timeout=840)
        text = proc.stdout + proc.stderr
        for name in sorted(os.listdir(work)):
            path = os.path.join(work, name)
            if os.path.isfile(path):
                with open(path, errors="replace") as f:
                    text += "\n==> %s <==\n" % name + f.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(text)
    bad = [l for l in text.splitlines() if FAIL.search(l)]
    passes = [l for l in text.splitlines()
              if PASS.search(l) and "TEST RATIO" not in l]
    if proc.returncode != 0:
        print("exit status", proc.returncode)
        return 1
    if bad:
        print("failures reported:\n" + "\n".join(bad))
        return 1
    table = env.get("TESMIRA_TEST_TABLE")
    if table and ("TESMIRA_TEST_TABLE: kolvane_%s installed" % table) not in text:
        print("the table kolvane_%s was not installed" % table)
        return 1
    if len(passes) < args.min_pass:
        print("only %d passes reported, %d expected" % (len(passes), args.min_pass))
        return 1
    print("%d passes" % len(passes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
