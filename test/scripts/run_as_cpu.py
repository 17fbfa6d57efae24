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

Each test, and each listing, runs in a session and process group of its
own. When it ends, and when it runs past its timeout, the whole group is
killed: the children it started (a check in a process of its own, a death
test's child, a spawned copy) end with it, hung or not, instead of going on
under init. So does every running test's group when the runner is stopped
(SIGINT, SIGTERM, SIGHUP): it starts no test after that and exits with
128 + the signal's number. A test's children must stay in its group (none
calls setsid or setpgid).

--leave-out FILE (test/emulator_leave_out.txt) names tests left out, each
with its kind and reason, and the tests to start first. A left-out test is
of one of two kinds: `fails`, the emulator cannot run it (not a fault of the
library), or `slow`, it calls only entry points on the selected table and
takes minutes there; another kind is an error naming the file and line. The
summary prints each left-out test with its kind and reason.

Exit status: 0 when every test run passed or skipped (a skip is counted
under the reason gtest prints for it); 1 when a test failed, died or timed
out, or when the run would check nothing: no model, no binary, a binary
that lists no test (/bin/true), a filter that matches no test of any
binary, or no test left to run after the filter and the leave-out list;
128 + N when stopped by signal N.
"""
import argparse
import concurrent.futures
import fnmatch
import os
import re
import select
import shutil
import signal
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


class Interrupted(Exception):
    """The runner was told to stop (a signal): no test is started after it."""


# The process groups of the tests running now, and the signal that stopped
# the runner (None while it runs).
live_groups = set()
stopped_by = None


def kill_group(pgid):
    try:
        os.killpg(pgid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def on_signal(signum, frame):
    """Ctrl-C, SIGTERM, SIGHUP: every test's group is killed, and each run()
    that collects one raises Interrupted, as does every run() after it."""
    global stopped_by
    stopped_by = signum
    for pgid in list(live_groups):
        kill_group(pgid)


def collect(p, timeout):
    """The output of `p` and whether it ended within `timeout` seconds. Its
    process group (children that outlive it, or all of it on a timeout) is
    killed before `p` is reaped, while its id still names that group."""
    fd = p.stdout.fileno()
    pidfd = os.pidfd_open(p.pid)
    chunks, watched = [], [fd, pidfd]
    deadline = None if timeout is None else time.monotonic() + timeout
    ended = False
    try:
        while not ended:
            left = None if deadline is None else deadline - time.monotonic()
            if left is not None and left <= 0:
                break
            ready, _, _ = select.select(watched, [], [], left)
            if fd in ready:
                data = os.read(fd, 1 << 16)
                chunks.append(data)
                if not data:
                    watched.remove(fd)
            ended = pidfd in ready
        kill_group(p.pid)
        # What the group wrote last; its members are dead, so the pipe ends
        # unless a process that left the group holds it.
        while fd in watched and select.select([fd], [], [], 30)[0]:
            data = os.read(fd, 1 << 16)
            chunks.append(data)
            if not data:
                break
    finally:
        os.close(pidfd)
        p.stdout.close()
    return ended, b"".join(chunks).decode(errors="replace")


def run(args, cpu, binary, extra, env=None, timeout=None):
    """(exit status, output) of the binary under the model; the status is
    None where it ran past `timeout`. It runs in a session of its own, so
    that its children, which a hang may leave behind, go with it."""
    emulator = [args.qemu, "-cpu", args.models[cpu]]
    full_env = dict(os.environ)
    full_env.update(env or {})
    full_env["TESMIRA_TEST_EMULATOR"] = " ".join(emulator)
    cmd = emulator + [binary] + extra
    if stopped_by is not None:
        raise Interrupted()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=full_env,
                         stdin=subprocess.DEVNULL, start_new_session=True)
    live_groups.add(p.pid)
    try:
        # A signal between the start and the line above found no group to kill.
        if stopped_by is not None:
            kill_group(p.pid)
        ended, out = collect(p, timeout)
    finally:
        # Again where collect() did not get that far; before the wait, as
        # the id names the group only until `p` is reaped.
        kill_group(p.pid)
        rc = p.wait()
        live_groups.discard(p.pid)
    if stopped_by is not None:
        raise Interrupted()
    return (rc if ended else None), out


def list_tests(args, cpu, binary, env):
    rc, out = run(args, cpu, binary, ["--gtest_list_tests"], env, 600)
    if rc != 0:
        sys.exit(f"{binary}: listing its tests under -cpu {cpu} failed "
                 f"({'timeout' if rc is None else rc}):\n{out}")
    names, suite = [], None
    for line in out.splitlines():
        if not line.strip() or line.startswith("Running main()"):
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            names.append(suite + line.split("#")[0].strip())
    if not names:
        sys.exit(f"{binary}: lists no test under -cpu {cpu}"
                 + (f" with {' '.join(f'{k}={v}' for k, v in env.items())}" if env else "")
                 + f" (not a gtest binary?); its listing:\n{out}")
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


# The kinds of a left-out test: the emulator cannot run it (not a fault of
# the library), or it calls only entry points on the selected table and
# takes minutes there.
KINDS = ("fails", "slow")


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
            parts = line.split(None, 4)
            if parts[0] == "first" and len(parts) == 3:
                first.append((parts[1], parts[2]))
            elif len(parts) == 5 and parts[3] in KINDS:
                leave.append((parts[0].split(","), parts[1], parts[2], parts[3], parts[4]))
            elif len(parts) == 5:
                sys.exit(f"{path}:{n}: the kind `{parts[3]}` is neither of {', '.join(KINDS)}")
            else:
                sys.exit(f"{path}:{n}: want `<models|*> <binary> <pattern> <kind> <reason>` "
                         f"or `first <binary> <pattern>`")
    return leave, first


def matches(binary, pattern_binary, pattern, name):
    return os.path.basename(binary) == pattern_binary and fnmatch.fnmatchcase(name, pattern)


def left_out(rules, r):
    """(kind, reason) of the rule that leaves `r` out, or None."""
    for models, b, pattern, kind, reason in rules:
        if ("*" in models or r.cpu in models) and matches(r.binary, b, pattern, r.name):
            return kind, reason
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
    if not cpus:
        sys.exit(f"--cpu {args.cpu!r} names no model")
    if not args.binaries and not args.place:
        sys.exit("no test binary given")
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
    if not runs:
        sys.exit(f"--filter {args.filter!r} matches no test of "
                 + " ".join(sorted(set(args.binaries + args.place))))

    todo, not_run = [], []
    for r in runs:
        why = left_out(leave, r)
        (todo if why is None else not_run).append((r, why))
    if not todo:
        sys.exit(f"every one of the {len(runs)} tests that --filter {args.filter!r} takes is "
                 f"left out by {args.leave_out}: no test to run")
    # The kinds that take longest start first, so the pool ends together.
    todo = [r for r, _ in todo]
    todo.sort(key=lambda r: not any(matches(r.binary, b, p, r.name) for b, p in first))

    def one(r):
        t0 = time.time()
        try:
            rc, out = run(args, r.cpu, r.binary, [f"--gtest_filter={r.name}"], r.env, args.timeout)
        except Interrupted:
            return None
        kind, why = outcome(rc, out)
        return r, kind, why, out, time.time() - t0

    start = time.time()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(one, r) for r in todo]
        # Woken twice a second: a signal's handler runs in this thread alone
        # and only once it wakes, whichever thread the signal reached.
        while concurrent.futures.wait(futures, timeout=0.5).not_done:
            pass
        results = [f.result() for f in futures]
    wall = time.time() - start
    if stopped_by is not None:
        raise Interrupted()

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
        for r, (kind, reason) in sorted(not_run, key=lambda x: KINDS.index(x[1][0])):
            print(f"   {kind:5s} {r.label()}: {reason}")
    slow = sorted(results, key=lambda x: -x[4])[:5]
    print("-- slowest: " + ", ".join(f"{x[0].label()} {x[4]:.0f} s" for x in slow))
    counts = {k: sum(1 for x in results if x[1] == k) for k in ("passed", "skipped")}
    kinds = ", ".join(f"{sum(1 for _, (k, _) in not_run if k == kind)} {kind}" for kind in KINDS)
    print(f"-- {len(results)} tests under -cpu {','.join(cpus)} in {wall:.0f} s "
          f"({len(not_run)} left out: {kinds})")
    print(f"emulated: {counts['passed']} passed, {len(bad)} failed, {counts['skipped']} skipped")
    return 1 if bad else 0


if __name__ == "__main__":
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, on_signal)
    try:
        status = main()
    except Interrupted:
        status = 1
    if stopped_by is not None:
        # The groups started since the signal, if any, killed as well.
        for pgid in list(live_groups):
            kill_group(pgid)
        print(f"run_as_cpu.py: stopped by {signal.Signals(stopped_by).name}; "
              f"the tests' processes are killed", file=sys.stderr)
        status = 128 + stopped_by
    sys.exit(status)
