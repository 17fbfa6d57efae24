#!/usr/bin/env python3
"""Record and compare the output bits of two builds of the library.

  compare_builds.py run BUILD OUT [--threads 1,7,15] [--tables A,B] [--jobs N]
      Runs BUILD/test/tools/output_hashes on every kernel table the build can
      run here, at each thread count, and writes
        OUT          one line per table, thread count and case group:
                     "<TABLE> t<threads> <group> <hash>", plus
                     "<TABLE> t<threads> # table <name>" (the table that ran)
        OUT.symbols  the library's exported dynamic symbols (name and type)
        OUT.layout   the table layout and static values (production build)
        OUT.log      how each table was reached and how long each run took
      A table is forced with TESMIRA_CORETYPE=<Name>; where the build refuses
      the name (its instructions missing and no emulation), the program
      installs it itself with TESMIRA_TEST_TABLE=<TARGET> on an emulation
      build, and the table is left out (and said so in OUT.log) otherwise.
      "default" is the table selection picks without a forced name.

  compare_builds.py compare BEFORE AFTER
      Reports every line that differs between two such files (and their
      .symbols and .layout files where both exist). Exit status 1 if any
      differs.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import time

import kernel_tables  # beside this script

# The tables, by the name TESMIRA_CORETYPE takes and the target name (from
# their descriptors, kernel/<TARGET>/target.h).
TABLES = [(name, target) for name, target, _ in kernel_tables.tables()]
DISPLAY = {target: name for name, target in TABLES}


def base_env():
    env = dict(os.environ)
    for k in ("TESMIRA_CORETYPE", "TESMIRA_TEST_TABLE", "TESMIRA_NUM_THREADS",
              "TESMIRA_DEFAULT_NUM_THREADS", "PELK_NUM_THREADS", "OMP_NUM_THREADS",
              "TESMIRA_VERBOSE", "TESMIRA_L2_SIZE", "TESMIRA_BLOCK_FACTOR", "LD_PRELOAD"):
        env.pop(k, None)
    return env


def program(build):
    p = os.path.join(build, "test", "tools", "output_hashes")
    if not os.access(p, os.X_OK):
        sys.exit("%s not found: build the target output_hashes first" % p)
    return p


def library(build):
    d = os.path.join(build, "lib")
    for f in sorted(os.listdir(d)):
        if f.startswith("libtesmira.so") and not os.path.islink(os.path.join(d, f)):
            return os.path.join(d, f)
    sys.exit("no libtesmira.so in %s" % d)


def is_emulation(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            return any(l.strip() == "TESMIRA_SIMD_EMULATION:BOOL=ON" for l in f)
    except OSError:
        return False


def table_ran(output):
    for line in output.splitlines():
        if line.startswith("# table "):
            return line[len("# table "):].strip()
    return None


def probe(prog, extra):
    """The table the program runs with these variables (no calls made)."""
    env = base_env()
    env.update(extra)
    env["TESMIRA_NUM_THREADS"] = "1"
    r = subprocess.run([prog, "#none#"], env=env, capture_output=True, text=True)
    return table_ran(r.stdout) if r.returncode == 0 else None


def reach(prog, emulation, tables):
    """(key, variables, how) for each table the build runs; notes for the rest."""
    runs, notes = [], []
    for target in tables:
        if target == "default":
            got = probe(prog, {})
            runs.append(("default", {}, "no forced name: %s" % got))
            continue
        name = DISPLAY[target]
        got = probe(prog, {"TESMIRA_CORETYPE": name})
        if got == name:
            runs.append((target, {"TESMIRA_CORETYPE": name}, "TESMIRA_CORETYPE=%s" % name))
        elif emulation and probe(prog, {"TESMIRA_TEST_TABLE": target}) == name:
            runs.append((target, {"TESMIRA_TEST_TABLE": target},
                         "TESMIRA_TEST_TABLE=%s (TESMIRA_CORETYPE=%s gives %s)" % (target, name, got)))
        else:
            notes.append("%s not run: TESMIRA_CORETYPE=%s gives %s" % (target, name, got))
    return runs, notes


def run_one(prog, key, env_extra, threads):
    env = base_env()
    env.update(env_extra)
    env["TESMIRA_NUM_THREADS"] = str(threads)
    t0 = time.monotonic()
    r = subprocess.run([prog], env=env, capture_output=True, text=True)
    secs = time.monotonic() - t0
    prefix = "%s t%d " % (key, threads)
    lines = [prefix + l for l in r.stdout.splitlines() if not l.startswith("  ")]
    status = "ok" if r.returncode == 0 else "exit %d" % r.returncode
    return lines, secs, status, r.stderr.strip()


def symbols(lib):
    out = subprocess.run(["nm", "-D", "--defined-only", lib], capture_output=True, text=True,
                         check=True).stdout
    rows = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            rows.add("%s %s" % (parts[2], parts[1]))
    return sorted(rows)


def layout(build):
    """The table layout and static values the unit tests pin, or None."""
    unit = os.path.join(build, "test", "unit_tests")
    if not os.access(unit, os.X_OK):
        return None
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        env = base_env()
        env.update({"TESMIRA_WRITE_GOLDEN": "1", "TESMIRA_TEST_GOLDEN": d})
        subprocess.run([unit, "--gtest_filter=TargetTable.WriteGoldenOnRequest"], env=env,
                       capture_output=True, text=True)
        text = []
        for f in ("table_layout.txt", "table_values.txt"):
            p = os.path.join(d, f)
            if not os.path.exists(p):
                return None
            with open(p) as fh:
                text += ["%s %s" % (f, l.rstrip("\n")) for l in fh]
        return text


def cmd_run(a):
    prog = program(a.build)
    lib = os.path.abspath(library(a.build))
    emulation = is_emulation(a.build)
    threads = [int(t) for t in a.threads.split(",")]
    tables = a.tables.split(",") if a.tables else ["default"] + [t for _, t in TABLES]
    runs, notes = reach(prog, emulation, tables)
    log = ["build %s (%s)" % (os.path.abspath(a.build), "emulation" if emulation else "production"),
           "library %s" % lib]
    log += notes
    for key, _, how in runs:
        log.append("%s: %s" % (key, how))
    jobs = [(key, env, t) for key, env, _ in runs for t in threads]
    results = {}
    t_all = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as ex:
        futs = {ex.submit(run_one, prog, key, env, t): (key, t) for key, env, t in jobs}
        for f in concurrent.futures.as_completed(futs):
            key, t = futs[f]
            lines, secs, status, err = f.result()
            results[(key, t)] = lines
            msg = "%s t%d: %.1f s, %s" % (key, t, secs, status)
            log.append(msg)
            print(msg, file=sys.stderr, flush=True)
            if status != "ok":
                log.append("  stderr: " + err.replace("\n", "\n  stderr: "))
    log.append("total %.1f s" % (time.monotonic() - t_all))
    with open(a.out, "w") as f:
        for key, _, t in jobs:
            for line in results[(key, t)]:
                f.write(line + "\n")
    with open(a.out + ".symbols", "w") as f:
        f.write("\n".join(symbols(lib)) + "\n")
    lay = layout(a.build)
    if lay is not None:
        with open(a.out + ".layout", "w") as f:
            f.write("\n".join(lay) + "\n")
    else:
        log.append("no table layout: %s/test/unit_tests not built or no generator" % a.build)
    with open(a.out + ".log", "w") as f:
        f.write("\n".join(log) + "\n")
    bad = [k for k, v in results.items() if not v]
    return 1 if bad else 0


def keyed(path):
    """{key: value} of a hashes file: the key is everything before the last field."""
    d = {}
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            if " # " in line:
                k, _, v = line.partition(" # ")
                k, v = k + " #" + v.split(" ", 1)[0], v.split(" ", 1)[1] if " " in v else ""
            else:
                k, _, v = line.rpartition(" ")
            d[k] = v
    return d


def compare_lines(title, a, b):
    sa, sb = set(a), set(b)
    only_a = sorted(sa - sb)
    only_b = sorted(sb - sa)
    for l in only_a:
        print("%s before only: %s" % (title, l))
    for l in only_b:
        print("%s after only:  %s" % (title, l))
    return len(only_a) + len(only_b)


def cmd_compare(a):
    before, after = keyed(a.before), keyed(a.after)
    differ = 0
    keys = list(before) + [k for k in after if k not in before]  # in file order
    for k in keys:
        x, y = before.get(k), after.get(k)
        if x != y:
            differ += 1
            print("hash differs: %s: %s -> %s" % (k, x if x is not None else "(absent)",
                                                  y if y is not None else "(absent)"))
    print("%d of %d hash lines differ" % (differ, len(keys)))
    total = differ
    for ext, title in ((".symbols", "symbol"), (".layout", "layout")):
        pa, pb = a.before + ext, a.after + ext
        if os.path.exists(pa) and os.path.exists(pb):
            with open(pa) as f:
                la = [l.rstrip("\n") for l in f if l.strip()]
            with open(pb) as f:
                lb = [l.rstrip("\n") for l in f if l.strip()]
            n = compare_lines(title, la, lb)
            print("%d %s lines differ (%d before, %d after)" % (n, title, len(la), len(lb)))
            total += n
        elif os.path.exists(pa) or os.path.exists(pb):
            print("%s: only one side has %s" % (title, ext))
            total += 1
    return 1 if total else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = ap.add_subparsers(dest="cmd", required=True)
    r = sub.add_parser("run")
    r.add_argument("build")
    r.add_argument("out")
    r.add_argument("--threads", default="1,7,15")
    r.add_argument("--tables", default="", help="comma-separated targets (and 'default')")
    r.add_argument("--jobs", type=int, default=1, help="configurations run at once")
    c = sub.add_parser("compare")
    c.add_argument("before")
    c.add_argument("after")
    a = ap.parse_args()
    return cmd_run(a) if a.cmd == "run" else cmd_compare(a)


if __name__ == "__main__":
    sys.exit(main())
