#!/usr/bin/env python3
"""Runs gtest binaries as an older processor would, under qemu-user.

    run_as_cpu.py --cpu SandyBridge [--jobs N] [--leave-out FILE]
                  [--place BINARY] BINARY...

Each test of each binary runs in a process of its own under
`qemu-x86_64 -cpu <model>`, which reports that model's CPUID to the library
and to the tests and refuses the instructions the model lacks (a test that
runs code the processor lacks dies of SIGILL). The tests are listed under
the emulator too, since some binaries instantiate their rows by what the
processor runs.

--place BINARY runs that binary's position-independence tests (`Place.*`)
once per kernel table the library runs on the model, with the table forced
as CTest does: a table runs where the library, loaded under the model with
TESMIRA_CORETYPE=<name>, takes that table rather than one down its chain.

--leave-out FILE names the tests this stage leaves out, one line each:
`<model>|* <binary> <gtest pattern> <reason>`; the summary prints each with
its reason. A test that fails, dies or times out fails the run; a test that
skips is counted with the reason gtest gives.
"""
import argparse
import concurrent.futures
import fnmatch
import os
import re
import subprocess
import sys
import time

TABLES = ["Prescott", "Core2", "Nehalem", "Barcelona", "Sandybridge", "Bulldozer",
          "Piledriver", "Steamroller", "Excavator", "Haswell", "Zen", "SkylakeX",
          "Cooperlake", "SapphireRapids"]


def qemu_cmd(args, binary, extra):
    return [args.qemu, "-cpu", args.cpu, binary] + extra


def run(cmd, env=None, timeout=None):
    full_env = dict(os.environ)
    full_env.update(env or {})
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           env=full_env, timeout=timeout, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode(errors="replace") if e.stdout else ""
        return None, out


def list_tests(args, binary, env):
    rc, out = run(qemu_cmd(args, binary, ["--gtest_list_tests"]), env, 600)
    if rc != 0:
        sys.exit(f"{binary}: listing its tests under -cpu {args.cpu} failed ({rc}):\n{out}")
    names, suite = [], None
    for line in out.splitlines():
        if line.startswith("qemu-x86_64:") or not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    return names


def core_name(args, binary, table):
    """The table the library takes under the model when `table` is forced."""
    env = {"TESMIRA_CORETYPE": table, "TESMIRA_VERBOSE": "2"}
    rc, out = run(qemu_cmd(args, binary, ["--gtest_list_tests"]), env, 600)
    m = re.search(r"^Core: (\S+)", out, re.M)
    return m.group(1) if m else None


def read_leave_out(path, model):
    rules = []
    if not path:
        return rules
    with open(path) as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip() if raw.lstrip().startswith("#") else raw.strip()
            if not line:
                continue
            parts = line.split(None, 3)
            if len(parts) < 4:
                sys.exit(f"{path}: a line needs <models> <binary> <pattern> <reason>: {raw!r}")
            models, binary, pattern, reason = parts
            if models == "*" or model in models.split(","):
                rules.append((binary, pattern, reason))
    return rules


def left_out(rules, binary, name):
    base = os.path.basename(binary)
    for b, pattern, reason in rules:
        if b == base and fnmatch.fnmatchcase(name, pattern):
            return reason
    return None


def outcome(rc, out):
    if rc is None:
        return "timeout", ""
    if rc < 0:
        return "signal", f"died of signal {-rc}"
    if rc != 0:
        return "failed", ""
    m = re.search(r"^\[  SKIPPED \] 1 test", out, re.M)
    if m:
        reason = ""
        r = re.search(r"Skipped\n(.*)", out)
        if r:
            reason = r.group(1).strip()
        return "skipped", reason
    if re.search(r"^\[  PASSED  \] 1 test", out, re.M):
        return "passed", ""
    return "failed", "ran no test"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cpu", required=True)
    ap.add_argument("--qemu", default="qemu-x86_64")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--timeout", type=int, default=900, help="seconds a test")
    ap.add_argument("--leave-out")
    ap.add_argument("--place", action="append", default=[])
    ap.add_argument("--filter", default="*", help="gtest-style glob on test names")
    ap.add_argument("--times", help="write each test's seconds and outcome to this file")
    ap.add_argument("binaries", nargs="*")
    args = ap.parse_args()

    rules = read_leave_out(args.leave_out, args.cpu)
    runs = []  # (binary, name, env)
    for binary in args.binaries:
        for name in list_tests(args, binary, {}):
            runs.append((binary, name, {}))
    for binary in args.place:
        for table in TABLES:
            got = core_name(args, binary, table)
            if got is not None and got.lower() == table.lower():
                for name in list_tests(args, binary, {"TESMIRA_CORETYPE": table}):
                    if name.startswith("Place."):
                        runs.append((binary, name, {"TESMIRA_CORETYPE": table}))
    runs = [r for r in runs if fnmatch.fnmatchcase(r[1], args.filter)]

    todo, skipped_by_list = [], []
    for r in runs:
        reason = left_out(rules, r[0], r[1])
        if reason is None:
            todo.append(r)
        else:
            skipped_by_list.append((r, reason))

    start = time.time()
    results = []

    def one(r):
        binary, name, env = r
        t0 = time.time()
        rc, out = run(qemu_cmd(args, binary, [f"--gtest_filter={name}"]), env, args.timeout)
        kind, why = outcome(rc, out)
        return r, kind, why, out, time.time() - t0

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for res in pool.map(one, todo):
            results.append(res)

    def label(r):
        binary, name, env = r
        table = env.get("TESMIRA_CORETYPE")
        return f"{os.path.basename(binary)} {name}" + (f" [{table}]" if table else "")

    if args.times:
        with open(args.times, "w") as f:
            for r, kind, why, out, secs in sorted(results, key=lambda x: -x[4]):
                f.write(f"{secs:8.1f} {kind:8s} {label(r)}\n")

    bad = [x for x in results if x[1] not in ("passed", "skipped")]
    counts = {}
    for x in results:
        counts[x[1]] = counts.get(x[1], 0) + 1
    for r, kind, why, out, secs in bad:
        print(f"=== {kind.upper()}: {label(r)} {why}")
        print("\n".join(l for l in out.splitlines() if not l.startswith("qemu-x86_64: warning"))[-4000:])
    skips = {}
    for r, kind, why, out, secs in results:
        if kind == "skipped":
            skips.setdefault(why or "(no reason given)", []).append(label(r))
    print(f"-- -cpu {args.cpu}: tests skipped, by reason:")
    for why, names in sorted(skips.items(), key=lambda kv: -len(kv[1])):
        print(f"   {len(names):4d}  {why}")
    if skipped_by_list:
        print(f"-- -cpu {args.cpu}: left out by {os.path.basename(args.leave_out)}:")
        for r, reason in skipped_by_list:
            print(f"   {label(r)}: {reason}")
    slow = sorted(results, key=lambda x: -x[4])[:5]
    print(f"-- -cpu {args.cpu}: slowest: " + ", ".join(f"{label(x[0])} {x[4]:.0f} s" for x in slow))
    passed, skipped = counts.get("passed", 0), counts.get("skipped", 0)
    print(f"-- -cpu {args.cpu}: {len(results)} tests in {time.time() - start:.0f} s, "
          f"{len(skipped_by_list)} left out")
    print(f"{args.cpu}: {passed} passed, {len(bad)} failed, {skipped} skipped")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
