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
calls setsid or setpgid): where the test's output is still open a second
after its group is killed, the processes of the test that left the group,
which hold it, are killed, the test fails as one that held its output, and
the runner goes on within a second or two.

Whatever ends the runner (SIGKILL too, to it or to its group, as a CI job's
cancellation sends), the tests' processes end with it. Every process of a
test carries this run's mark in its environment, TESMIRA_TEST_RUN=<run>.<n>
(the tests' children keep it: support/child_process.h). A watcher process,
started first in a session of its own with its output on /dev/null, is told
each test's group through a pipe that only the runner holds. When the pipe
closes (the runner closes it as it ends and waits for the watcher; the system
closes it when the runner dies, however), the watcher kills those groups and
every process that carries the run's mark, again until none is left, and
exits.

--leave-out FILE (test/emulator_leave_out.txt) names tests left out, each
with its kind and reason, and the tests to start first. A left-out test is
of one of two kinds: `fails`, the emulator cannot run it (not a fault of the
library), or `slow`, it calls only entry points on the selected table and
takes minutes there. The summary prints each left-out test with its kind
and reason. A line the runner cannot take is refused with the file and line:
another kind, a model that `qemu-x86_64 -cpu help` does not list, a `first`
line with more than its binary and pattern, or an entry that repeats an
earlier one (the same binary and pattern, for a model of the earlier
entry's). So is a stale entry, before any test runs, where the runner has
the full listings (no --filter): an entry (a `first` line too, which holds
under every model) for a binary this run lists, under a model of the run's,
that matches none of that binary's tests under its models of the run's.

Exit status: 0 when every test run passed or skipped (a skip is counted
under the reason gtest prints for it); 1 when a test failed, died, timed
out or held its output open, when an argument or a line of the leave-out
list is refused (--jobs or --timeout below 1, a model named twice in --cpu
or unknown to the emulator), or when the run would check nothing: no
model, no binary, a binary that lists no test (/bin/true), a filter that
matches no test of any binary, or no test left to run after the filter and
the leave-out list; 128 + N when stopped by signal N (SIGINT, SIGTERM,
SIGHUP).
"""
import argparse
import concurrent.futures
import fnmatch
import itertools
import math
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
# How long a test's output may stay open once its group is killed: its
# members are dead then, and only a process that left the group holds it.
DRAIN = 1.0
# The variable that marks each test's processes: <run>.<test>.
MARK = "TESMIRA_TEST_RUN"


class Run:
    def __init__(self, cpu, binary, name, env):
        self.cpu, self.binary, self.name, self.env = cpu, binary, name, env

    def label(self):
        table = self.env.get("TESMIRA_CORETYPE")
        return (f"{self.cpu}: {os.path.basename(self.binary)} {self.name}"
                + (f" [{table}]" if table else ""))


def known_models(qemu):
    """The models the emulator knows (`-cpu help`, which exits with 1)."""
    p = subprocess.run([qemu, "-cpu", "help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = p.stdout.decode(errors="replace")
    models = set(re.findall(r"^x86\s+(\S+)", out, re.M))
    if not models:
        sys.exit(f"{qemu} -cpu help lists no model (status {p.returncode}):\n{out[-2000:]}")
    return models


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


def marked(entry, whole):
    """The processes (other than this one) whose environment holds `entry`
    (bytes, `NAME=value`): as a whole entry, or as its start. A process of
    another user, or one that has ended, has no environment to read."""
    found, me = [], os.getpid()
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == me:
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if any(e == entry if whole else e.startswith(entry) for e in env):
            found.append(int(name))
    return found


def kill(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except OSError:
        pass


def kill_group(pgid):
    try:
        os.killpg(pgid, signal.SIGKILL)
    except OSError:
        pass


class Watcher:
    """The process that ends the tests' processes when the runner ends,
    however it ends. Forked before any thread, it leaves the runner's session
    (a signal to the runner's group does not reach it) and keeps none of its
    descriptors but the read end of a pipe whose write end only the runner
    holds (the tests are started without it). It reads `+<pgid>` as a test's
    group starts and `-<pgid>` before it is reaped; at the end of the pipe
    (the runner closed it or died) it kills the groups it holds and every
    process marked as this run's, again until none is left, and exits."""

    def __init__(self, run_id):
        read, self.fd = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            try:
                self.watch(read, f"{MARK}={run_id}.".encode())
            finally:
                os._exit(0)
        os.close(read)

    def watch(self, read, mark):
        os.setsid()
        for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            signal.signal(s, signal.SIG_IGN)
        null = os.open(os.devnull, os.O_RDWR)
        for fd, src in ((0, read), (1, null), (2, null)):
            os.dup2(src, fd)
        os.closerange(3, os.sysconf("SC_OPEN_MAX"))
        groups, pending = set(), b""
        while data := os.read(0, 1 << 12):
            *lines, pending = (pending + data).split(b"\n")
            for line in lines:
                (groups.add if line[:1] == b"+" else groups.discard)(int(line[1:]))
        # A process that forks as it is found is found again, its child with
        # it; the bound is for one that cannot be killed.
        end = time.monotonic() + 10
        while True:
            for pgid in groups:
                kill_group(pgid)
            found = marked(mark, whole=False)
            for pid in found:
                kill(pid)
            if not found or time.monotonic() > end:
                return
            time.sleep(0.02)

    def tell(self, what, pgid):
        try:
            os.write(self.fd, f"{what}{pgid}\n".encode())
        except OSError:
            pass  # the watcher is gone (killed by hand): the runner goes on

    def close(self):
        """Ends the watcher (it finds nothing left on a normal end) and reaps it."""
        os.close(self.fd)
        os.waitpid(self.pid, 0)


class Interrupted(Exception):
    """The runner was told to stop (a signal): no test is started after it."""


# The process groups of the tests running now, the signal that stopped the
# runner (None while it runs), the watcher, and this run's mark with the
# numbers of the tests.
live_groups = set()
stopped_by = None
watcher = None
RUN_ID = f"{os.getpid()}-{os.urandom(4).hex()}"
test_numbers = itertools.count()


def on_signal(signum, frame):
    """Ctrl-C, SIGTERM, SIGHUP: every test's group is killed, and each run()
    that collects one raises Interrupted, as does every run() after it."""
    global stopped_by
    stopped_by = signum
    for pgid in list(live_groups):
        kill_group(pgid)


def read_until_end(fd, chunks, seconds):
    """Reads fd into chunks until its end (True) or for `seconds` (False)."""
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        if poller.poll(math.ceil(left * 1000)):
            data = os.read(fd, 1 << 16)
            chunks.append(data)
            if not data:
                return True
    return False


def outside_group(pgid, mark):
    """Kills the processes that carry the test's mark, and names those of
    them that left its group: they hold its output."""
    left = []
    for pid in marked(mark, whole=True):
        try:
            with open(f"/proc/{pid}/stat") as f:
                stat = f.read()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        kill(pid)
        if int(stat[stat.rindex(")") + 2:].split()[2]) != pgid:
            left.append(f"{pid} ({cmd[:160]})")
    return left


def collect(p, timeout, mark):
    """The output of `p`, whether it ended within `timeout` seconds, and
    why its output was held open (None where it was not). Its process group
    (children that outlive it, or all of it on a timeout) is killed before
    `p` is reaped, while its id still names that group; the output then has
    DRAIN seconds to end, and a second more after the test's processes
    outside the group are killed."""
    fd = p.stdout.fileno()
    pidfd = os.pidfd_open(p.pid)
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    poller.register(pidfd, select.POLLIN)
    chunks, at_end, ended, held = [], False, False, None
    deadline = None if timeout is None else time.monotonic() + timeout
    try:
        while not ended:
            left = None if deadline is None else deadline - time.monotonic()
            if left is not None and left <= 0:
                break
            for ready, _ in poller.poll(None if left is None else math.ceil(left * 1000)):
                if ready == pidfd:
                    ended = True
                elif not at_end:
                    data = os.read(fd, 1 << 16)
                    chunks.append(data)
                    if not data:
                        at_end = True
                        poller.unregister(fd)
        kill_group(p.pid)
        # What the group wrote last; its members are dead, so the output
        # ends unless a process that left the group holds it.
        if not at_end and not read_until_end(fd, chunks, DRAIN):
            holders = outside_group(p.pid, mark)
            closed = read_until_end(fd, chunks, DRAIN)
            if holders:
                held = (f"its output stayed open {DRAIN:.0f} s after its group was killed, held "
                        f"by {', '.join(holders)}, which left the group (killed)")
            elif not closed:
                held = (f"its output stayed open {2 * DRAIN:.0f} s after its group was killed, "
                        "held by a process without the test's mark")
    finally:
        os.close(pidfd)
        p.stdout.close()
    return ended, b"".join(chunks).decode(errors="replace"), held


def run(args, cpu, binary, extra, env=None, timeout=None):
    """(exit status, output, held) of the binary under the model; the status
    is None where it ran past `timeout`, `held` says how its output was held
    open past its end (or is None). It runs in a session of its own, so that
    its children, which a hang may leave behind, go with it."""
    emulator = [args.qemu, "-cpu", args.models[cpu]]
    full_env = dict(os.environ)
    full_env.update(env or {})
    full_env["TESMIRA_TEST_EMULATOR"] = " ".join(emulator)
    mark = f"{MARK}={RUN_ID}.{next(test_numbers)}"
    full_env[MARK] = mark.split("=", 1)[1]
    cmd = emulator + [binary] + extra
    if stopped_by is not None:
        raise Interrupted()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=full_env,
                         stdin=subprocess.DEVNULL, start_new_session=True)
    watcher.tell("+", p.pid)
    live_groups.add(p.pid)
    try:
        # A signal between the start and the line above found no group to kill.
        if stopped_by is not None:
            kill_group(p.pid)
        ended, out, held = collect(p, timeout, mark.encode())
    finally:
        # Again where collect() did not get that far; before the wait, as
        # the id names the group only until `p` is reaped.
        kill_group(p.pid)
        watcher.tell("-", p.pid)
        rc = p.wait()
        live_groups.discard(p.pid)
    if stopped_by is not None:
        raise Interrupted()
    return (rc if ended else None), out, held


def listing(args, cpu, binary, env):
    """The output of the binary's --gtest_list_tests under the model with
    `env`; a listing that fails, hangs or holds its output fails the run."""
    rc, out, held = run(args, cpu, binary, ["--gtest_list_tests"], env, 600)
    if rc != 0 or held:
        sys.exit(f"{binary}: listing its tests under -cpu {cpu}"
                 + (f" with {' '.join(f'{k}={v}' for k, v in env.items())}" if env else "")
                 + f" failed ({held or ('timeout' if rc is None else rc)}):\n{out}")
    return out


def list_tests(args, cpu, binary, env):
    out = listing(args, cpu, binary, env)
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
    out = listing(args, cpu, binary, {"TESMIRA_CORETYPE": table, "TESMIRA_VERBOSE": "2"})
    m = re.search(r"^Core: (\S+)", out, re.M)
    if not m:
        sys.exit(f"{binary}: loaded under -cpu {cpu} with TESMIRA_CORETYPE={table}, the "
                 f"library named no table it takes (no `Core:` line):\n{out}")
    return m.group(1)


def takes(args, cpu, binary, table):
    return table_taken(args, cpu, binary, table).lower() == table.lower()


# The kinds of a left-out test: the emulator cannot run it (not a fault of
# the library), or it calls only entry points on the selected table and
# takes minutes there.
KINDS = ("fails", "slow")


class Entry:
    """A line of the list: a left-out test's rule (models, or None for a
    `first` line, which holds under every model) and where it is."""

    def __init__(self, where, models, binary, pattern, kind=None, reason=None):
        self.where, self.models, self.binary, self.pattern = where, models, binary, pattern
        self.kind, self.reason = kind, reason

    def under(self, cpus):
        """The models of `cpus` the entry holds under."""
        if self.models is None or "*" in self.models:
            return list(cpus)
        return [c for c in cpus if c in self.models]


def read_list(path, models):
    """(leave-out rules, start-first rules) of the list file; `models` are
    the ones the emulator knows. A line that is not well formed, names a
    model the emulator does not know or repeats an earlier line's rule ends
    the run with its file and line."""
    leave, first = [], []
    if not path:
        return leave, first
    form = "`<models|*> <binary> <pattern> <kind> <reason>` or `first <binary> <pattern>`"
    with open(path) as f:
        for n, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            where = f"{path}:{n}"
            parts = line.split(None, 4)
            if parts[0] == "first":
                if len(parts) != 3:
                    sys.exit(f"{where}: a `first` line names a binary and a pattern, and "
                             f"nothing more: `first <binary> <pattern>`")
                e = Entry(where, None, parts[1], parts[2])
                same = [o for o in first if (o.binary, o.pattern) == (e.binary, e.pattern)]
                if same:
                    sys.exit(f"{where}: repeats {same[0].where}")
                first.append(e)
                continue
            if len(parts) != 5:
                sys.exit(f"{where}: want {form}")
            names = parts[0].split(",")
            if parts[3] not in KINDS:
                sys.exit(f"{where}: the kind `{parts[3]}` is neither of {', '.join(KINDS)}")
            if names != ["*"]:
                for m in names:
                    if m not in models:
                        sys.exit(f"{where}: `{m}` is not a model the emulator knows (the "
                                 "models are `*` alone or names that `qemu-x86_64 -cpu help` "
                                 "lists)")
                    if names.count(m) > 1:
                        sys.exit(f"{where}: names the model {m} twice")
            e = Entry(where, names, parts[1], parts[2], parts[3], parts[4])
            for o in leave:
                if (o.binary, o.pattern) == (e.binary, e.pattern) and o.under(e.under(models)):
                    sys.exit(f"{where}: repeats {o.where} (the same binary and pattern, "
                             "and a model of its)")
            leave.append(e)
    return leave, first


def matches(binary, pattern_binary, pattern, name):
    return os.path.basename(binary) == pattern_binary and fnmatch.fnmatchcase(name, pattern)


def left_out(rules, r):
    """(kind, reason) of the rule that leaves `r` out, or None."""
    for e in rules:
        if r.cpu in e.under([r.cpu]) and matches(r.binary, e.binary, e.pattern, r.name):
            return e.kind, e.reason
    return None


def stale(entries, runs, cpus, binaries):
    """The entries for a binary of `binaries` under a model of `cpus` that
    match none of that binary's listed tests (runs) under those models."""
    out = []
    listed = {os.path.basename(b) for b in binaries}
    for e in entries:
        models = e.under(cpus)
        if e.binary not in listed or not models:
            continue
        if not any(r.cpu in models and matches(r.binary, e.binary, e.pattern, r.name)
                   for r in runs):
            out.append(f"{e.where}: {e.binary} {e.pattern} matches none of the tests "
                       f"{e.binary} lists under -cpu {','.join(models)}: a stale entry "
                       "(renamed or removed tests?)")
    return out


def outcome(rc, out, held):
    """(kind, why) of a test's run: a test that held its output open failed."""
    kind, why = outcome_of_run(rc, out)
    if not held:
        return kind, why
    if kind in ("passed", "skipped"):
        return "failed", held
    return kind, f"{why}; {held}" if why else held


def outcome_of_run(rc, out):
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
    for c in cpus:
        if cpus.count(c) > 1:
            sys.exit(f"--cpu {args.cpu}: names {c} twice (each test would run twice under it)")
    if args.jobs < 1:
        sys.exit(f"--jobs {args.jobs}: want 1 or more tests at a time")
    if args.timeout < 1:
        sys.exit(f"--timeout {args.timeout}: want 1 or more seconds")
    if not args.binaries and not args.place:
        sys.exit("no test binary given")
    models = known_models(args.qemu)
    for c in cpus:
        if c not in models:
            sys.exit(f"--cpu: {c} is not a model the emulator knows ({args.qemu} -cpu help)")
    leave, first = read_list(args.leave_out, models)
    args.models = {c: quiet_model(args.qemu, c) for c in cpus}
    # Before any thread, and before any test's process.
    global watcher
    watcher = Watcher(RUN_ID)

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
    if args.filter == "*":
        faults = stale(leave + first, runs, cpus, args.binaries + args.place)
        if faults:
            sys.exit("\n".join(faults))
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
    todo.sort(key=lambda r: not any(matches(r.binary, e.binary, e.pattern, r.name) for e in first))

    def one(r):
        t0 = time.time()
        try:
            rc, out, held = run(args, r.cpu, r.binary, [f"--gtest_filter={r.name}"], r.env,
                                args.timeout)
        except Interrupted:
            return None
        kind, why = outcome(rc, out, held)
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
        try:
            status = main()
        except Interrupted:
            status = 1
    finally:
        if stopped_by is not None:
            # The groups started since the signal, if any, killed as well.
            for pgid in list(live_groups):
                kill_group(pgid)
        if watcher is not None:
            watcher.close()
    if stopped_by is not None:
        print(f"run_as_cpu.py: stopped by {signal.Signals(stopped_by).name}; "
              f"the tests' processes are killed", file=sys.stderr)
        status = 128 + stopped_by
    sys.exit(status)
