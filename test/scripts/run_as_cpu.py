#!/usr/bin/env python3
"""Runs gtest binaries as older processors would, under qemu-user.

    run_as_cpu.py --cpu SandyBridge,Penryn [--jobs N] [--timeout S] [--leave-out FILE]
                  [--place BINARY] [--filter GLOB] [--times FILE] BINARY...

Each test of each binary runs in a process of its own under
`qemu-x86_64 -cpu <model>`, which reports that model's CPUID to the library
and to the tests and refuses the instructions the model lacks: a test that
runs code the processor lacks dies of SIGILL. The tests are listed under the
emulator too, as the binaries instantiate them there. All models' tests
share one pool of processes, the longest-running kinds first.

Each test is told the emulator's command in TESMIRA_TEST_EMULATOR: the
children it starts by exec (death tests, checks in a process of their own,
spawned copies of the binary) go through it and so run as the same model,
since the emulator runs an exec'd program on the real processor; and its
hang guards set no alarm, the test running tens of times slower there.
This runner's per-test timeout (--timeout) is the hang guard instead: long
enough for the slowest healthy test on a small machine that other work
keeps busy, and still an end for a test that hangs.

--place BINARY runs that binary's position-independence tests (`Place.*`)
once per kernel table the library runs on the model, with the table forced
as CTest does: a table runs there when the library, loaded under the model
with TESMIRA_CORETYPE=<name>, takes that table rather than one down its
chain. With --place-left-by PRODUCTION_BINARY only the tables that
binary's library does not take there (the emulation build's share). A
model under which the library names no table it takes, or which leaves
no table to place-test, fails the run: the place tests would be lost.

--leave-out FILE (test/emulator_leave_out.txt) names the tests the emulator
cannot run or that take minutes there while calling only entry points on the
selected table, with the reason, and the tests to start first; the summary
prints each left-out test with its reason. A test that fails, dies or times
out fails the run; a test that skips is counted under the reason gtest
prints for it.
"""
import argparse
import concurrent.futures
import fnmatch
import os
import re
import shutil
import subprocess
import sys
import time

import kernel_tables  # beside this script: the tables, from their descriptors

# A test's limit under the emulator: the slowest healthy test takes a few
# minutes with the machine to itself, and several times that on four cores
# with other work beside it.
TIMEOUT = 3600
TABLES = kernel_tables.names()


class Run:
    def __init__(self, cpu, binary, name, env):
        self.cpu, self.binary, self.name, self.env = cpu, binary, name, env

    def label(self):
        table = self.env.get("TESMIRA_CORETYPE")
        return (f"{self.cpu}: {os.path.basename(self.binary)} {self.name}"
                + (f" [{table}]" if table else ""))


def quiet_model(qemu, model):
    """The model with the features it names that the emulator does not
    emulate taken out (it drops them anyway): it would warn of each at every
    start and in every new thread, in the output the tests read."""
    def warnings(spec):
        p = subprocess.run([qemu, "-cpu", spec, "/bin/true"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
        out = p.stdout.decode(errors="replace")
        if p.returncode != 0:
            sys.exit(f"{qemu} -cpu {spec}: {out}")
        return out
    dropped = re.findall(r"TCG doesn't support requested feature: \S+?\.([\w-]+) \[", warnings(model))
    spec = ",".join([model] + [f"-{f}" for f in dropped])
    left = warnings(spec)
    if left.strip():
        sys.exit(f"{qemu} -cpu {spec} still prints:\n{left}")
    return spec


def run(args, cpu, binary, extra, env=None, timeout=None):
    emulator = [args.qemu, "-cpu", args.models[cpu]]
    full_env = dict(os.environ)
    full_env.update(env or {})
    full_env["TESMIRA_TEST_EMULATOR"] = " ".join(emulator)
    cmd = emulator + [binary] + extra
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           env=full_env, timeout=timeout, stdin=subprocess.DEVNULL)
        return p.returncode, p.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired as e:
        return None, e.stdout.decode(errors="replace") if e.stdout else ""


def list_tests(args, cpu, binary, env):
    rc, out = run(args, cpu, binary, ["--gtest_list_tests"], env, 600)
    if rc != 0:
        sys.exit(f"{binary}: listing its tests under -cpu {cpu} failed ({rc}):\n{out}")
    names, suite = [], None
    for line in out.splitlines():
        if not line.strip() or line.startswith("Running main()"):
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    return names


def table_taken(args, cpu, binary, table):
    """The table the library takes under the model when `table` is forced."""
    env = {"TESMIRA_CORETYPE": table, "TESMIRA_VERBOSE": "2"}
    rc, out = run(args, cpu, binary, ["--gtest_list_tests"], env, 600)
    m = re.search(r"^Core: (\S+)", out, re.M)
    if rc != 0 or not m:
        sys.exit(f"{binary}: loaded under -cpu {cpu} with TESMIRA_CORETYPE={table}, the "
                 f"library named no table it takes (rc {rc}, no `Core:` line):\n{out}")
    return m.group(1)


def takes(args, cpu, binary, table):
    return table_taken(args, cpu, binary, table).lower() == table.lower()


def read_list(path):
    """(leave-out rules, start-first rules) of the list file."""
    leave, first = [], []
    if not path:
        return leave, first
    with open(path) as f:
        for n, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 3)
            if parts[0] == "first" and len(parts) == 3:
                first.append((parts[1], parts[2]))
            elif len(parts) == 4:
                leave.append((parts[0].split(","), parts[1], parts[2], parts[3]))
            else:
                sys.exit(f"{path}:{n}: want `<models|*> <binary> <pattern> <reason>` "
                         f"or `first <binary> <pattern>`")
    return leave, first


def matches(binary, pattern_binary, pattern, name):
    return os.path.basename(binary) == pattern_binary and fnmatch.fnmatchcase(name, pattern)


def left_out(rules, r):
    for models, b, pattern, reason in rules:
        if ("*" in models or r.cpu in models) and matches(r.binary, b, pattern, r.name):
            return reason
    return None


def outcome(rc, out):
    if rc is None:
        return "timeout", ""
    if rc < 0:
        return "signal", f"died of signal {-rc}"
    if rc != 0:
        return "failed", ""
    if re.search(r"^\[  SKIPPED \] 1 test", out, re.M):
        r = re.search(r"^\[  SKIPPED \] [^\n]*\n(?:.*: )?Skipped\n(.*)", out, re.M)
        r = r or re.search(r"Skipped\n(.*)", out)
        return "skipped", r.group(1).strip() if r else ""
    if re.search(r"^\[  PASSED  \] 1 test", out, re.M):
        return "passed", ""
    return "failed", "ran no test"


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cpu", required=True, help="qemu models, comma-separated")
    ap.add_argument("--qemu", default="qemu-x86_64", help="the emulator (a name on PATH or a path)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count())
    ap.add_argument("--timeout", type=int, default=TIMEOUT,
                    help=f"seconds a test may take, the hang guard (default {TIMEOUT})")
    ap.add_argument("--leave-out")
    ap.add_argument("--place", action="append", default=[])
    ap.add_argument("--place-left-by", help="with --place: only the tables that this binary's "
                    "library does not take under the model (the emulation build's place runs, "
                    "left to it by the production build)")
    ap.add_argument("--filter", default="*", help="glob on the tests' full names")
    ap.add_argument("--times", help="write each test's seconds and outcome to this file")
    ap.add_argument("binaries", nargs="*")
    args = ap.parse_args()
    # The children's exec needs the emulator's full path.
    qemu = shutil.which(args.qemu)
    if qemu is None:
        sys.exit(f"{args.qemu}: not found (Debian's qemu-user)")
    args.qemu = os.path.abspath(qemu)
    cpus = [c for c in args.cpu.split(",") if c]
    args.models = {c: quiet_model(args.qemu, c) for c in cpus}
    leave, first = read_list(args.leave_out)

    runs = []
    for cpu in cpus:
        for binary in args.binaries:
            # A binary whose place tests run per table leaves them out here.
            runs += [Run(cpu, binary, n, {}) for n in list_tests(args, cpu, binary, {})
                     if binary not in args.place or not n.startswith("Place.")]
        for binary in args.place:
            placed = 0
            for table in TABLES:
                if not takes(args, cpu, binary, table):
                    continue
                if args.place_left_by and takes(args, cpu, args.place_left_by, table):
                    continue
                env = {"TESMIRA_CORETYPE": table}
                names = [n for n in list_tests(args, cpu, binary, env) if n.startswith("Place.")]
                if not names:
                    sys.exit(f"{binary}: no Place.* tests listed under -cpu {cpu} "
                             f"with TESMIRA_CORETYPE={table}")
                runs += [Run(cpu, binary, n, env) for n in names]
                placed += 1
            if placed == 0:
                sys.exit(f"{binary}: no table to place-test under -cpu {cpu}"
                         + (f" that {args.place_left_by} leaves to it" if args.place_left_by else ""))
    runs = [r for r in runs if fnmatch.fnmatchcase(r.name, args.filter)]

    todo, not_run = [], []
    for r in runs:
        reason = left_out(leave, r)
        (todo if reason is None else not_run).append((r, reason))
    # The kinds that take longest start first, so the pool ends together.
    todo = [r for r, _ in todo]
    todo.sort(key=lambda r: not any(matches(r.binary, b, p, r.name) for b, p in first))

    def one(r):
        t0 = time.time()
        rc, out = run(args, r.cpu, r.binary, [f"--gtest_filter={r.name}"], r.env, args.timeout)
        kind, why = outcome(rc, out)
        return r, kind, why, out, time.time() - t0

    start = time.time()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(one, todo))
    wall = time.time() - start

    if args.times:
        with open(args.times, "w") as f:
            for r, kind, why, out, secs in sorted(results, key=lambda x: -x[4]):
                f.write(f"{secs:8.1f} {kind:8s} {r.label()}\n")
    bad = [x for x in results if x[1] not in ("passed", "skipped")]
    for r, kind, why, out, secs in bad:
        print(f"=== {kind.upper()}: {r.label()} {why}")
        print(out[-4000:])
    skips = {}
    for r, kind, why, out, secs in results:
        if kind == "skipped":
            skips.setdefault(why or "(no reason printed)", []).append(r)
    print("-- skipped, by reason:")
    for why, rs in sorted(skips.items(), key=lambda kv: (-len(kv[1]), kv[0])):
        print(f"   {len(rs):4d}  {why}")
    if not_run:
        print(f"-- left out ({os.path.basename(args.leave_out)}):")
        for r, reason in not_run:
            print(f"   {r.label()}: {reason}")
    slow = sorted(results, key=lambda x: -x[4])[:5]
    print("-- slowest: " + ", ".join(f"{x[0].label()} {x[4]:.0f} s" for x in slow))
    counts = {k: sum(1 for x in results if x[1] == k) for k in ("passed", "skipped")}
    print(f"-- {len(results)} tests under -cpu {','.join(cpus)} in {wall:.0f} s "
          f"({len(not_run)} left out)")
    print(f"emulated: {counts['passed']} passed, {len(bad)} failed, {counts['skipped']} skipped")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
