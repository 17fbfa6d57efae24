#!/usr/bin/env python3
"""The emulator runner's own behaviour (run_as_cpu.py), on stand-ins: an
emulator that runs the program natively and knows three models, and shell
scripts that act as gtest binaries, whose tests note their processes' ids.

    check_run_as_cpu.py

 - Whatever ends the runner (SIGKILL, SIGQUIT or SIGTERM to its process
   group, as a session leader), no process of its hanging tests is left
   seconds later, a child that ignores SIGTERM neither; SIGTERM's exit
   status is 128 + 15.
 - A test that ends at once while a process that left its group holds its
   output fails, and the runner ends within seconds, the holder killed; a
   process that left a test's group holding nothing ends with the runner.
 - With 1100 descriptors open the runner runs a test (poll, not select).
 - Arguments and list lines that make no sense are refused with a message
   (the file and line for the list), not a traceback; a stale entry fails
   the run where the listings are full.
"""
import os
import resource
import signal
import subprocess
import sys
import tempfile
import time

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_as_cpu.py")
# How long a process may take to end on a busy machine (it takes well under
# a second on a quiet one).
SLACK = 10

EMULATOR = """#!/bin/sh
# A stand-in emulator: `-cpu help` lists three models; `-cpu M PROG ARGS` runs PROG.
if [ "$2" = help ]; then
  printf 'Available CPUs:\\nx86 ModelA\\nx86 ModelB\\nx86 ModelC\\n'
  exit 1
fi
shift 2
exec "$@"
"""

# Each test notes `<what> <pid>` in $NOTES for the processes it starts.
TESTS = """#!/bin/sh
note() { echo "$1 $2" >> "$NOTES"; }
passed() { echo '[  PASSED  ] 1 test.'; }
case "$1" in
  --gtest_list_tests) printf 'Fake.\\n  Quick\\n%s' "$HANGS";;
  --gtest_filter=Fake.Quick) passed;;
  --gtest_filter=Fake.Hang) note hang $$; exec sleep 300;;
  --gtest_filter=Fake.HangWithChild)
    sh -c 'trap "" TERM; echo "stubborn $$" >> "$NOTES"; exec sleep 300' &
    note hang $$; exec sleep 300;;
  --gtest_filter=Fake.HeldOutput)
    setsid sh -c 'echo "holder $$" >> "$NOTES"; exec sleep 300' &
    until grep -q holder "$NOTES" 2>/dev/null; do sleep 0.01; done
    passed;;
  --gtest_filter=Fake.LeavesItsGroup)
    setsid sh -c 'echo "left $$" >> "$NOTES"; exec sleep 300' >/dev/null 2>&1 &
    until grep -q left "$NOTES" 2>/dev/null; do sleep 0.01; done
    passed;;
esac
"""
HANGS = "  Hang\n  HangWithChild\n  HeldOutput\n  LeavesItsGroup\n"


def gone(pid):
    """Whether the process has ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class Stage:
    def __init__(self, work):
        self.work = work
        self.notes = os.path.join(work, "notes")
        self.qemu = self.script("qemu", EMULATOR)
        self.tests = self.script("fake_tests", TESTS)
        self.list = os.path.join(work, "list.txt")

    def script(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
        return path

    def noted(self):
        try:
            with open(self.notes) as f:
                return [int(words[1]) for words in map(str.split, f) if len(words) == 2]
        except FileNotFoundError:
            return []

    def clean(self):
        """Kills the processes the last run's tests noted, where the runner
        left any (the check's own clean-up), and forgets them."""
        for pid in self.noted():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if os.path.exists(self.notes):
            os.remove(self.notes)

    def command(self, *args, cpu="ModelA,ModelB", lines=None, hangs=True):
        self.clean()
        extra = []
        if lines is not None:
            with open(self.list, "w") as f:
                f.write("# the list\n" + "".join(line + "\n" for line in lines))
            extra = ["--leave-out", self.list]
        env = dict(os.environ, NOTES=self.notes, HANGS=HANGS if hangs else "")
        return [sys.executable, RUNNER, "--qemu", self.qemu, "--cpu", cpu, "--jobs", "4",
                *extra, *args, self.tests], env

    def run(self, *args, limit=60, pass_fds=(), **kw):
        """(exit status, output, seconds) of the runner; the status is None
        where it ran past `limit` seconds (and was killed)."""
        cmd, env = self.command(*args, **kw)
        t0 = time.monotonic()
        try:
            p = subprocess.run(cmd, env=env, cwd=self.work, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=limit, pass_fds=pass_fds)
        except subprocess.TimeoutExpired as e:
            return None, (e.output or b"").decode(errors="replace"), time.monotonic() - t0
        return p.returncode, p.stdout.decode(errors="replace"), time.monotonic() - t0


def wait_for(what, seconds):
    end = time.monotonic() + seconds
    while not what():
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


def check_signals(stage, faults):
    """The runner, a session leader with four hanging tests (two with a child
    that ignores SIGTERM), ended by a signal to its group."""
    for sig, status in ((signal.SIGKILL, -9), (signal.SIGQUIT, -3), (signal.SIGTERM, 143)):
        cmd, env = stage.command("--filter", "Fake.Hang*", "--timeout", "300")
        p = subprocess.Popen(cmd, env=env, cwd=stage.work, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        if not wait_for(lambda: len(stage.noted()) == 6, 60):
            faults.append(f"{sig.name}: the tests noted {len(stage.noted())} of 6 processes")
        os.killpg(p.pid, sig)
        try:
            rc = p.wait(SLACK)
        except subprocess.TimeoutExpired:
            p.kill()
            rc = p.wait()
        if rc != status:
            faults.append(f"{sig.name} to the runner's group: exit status {rc}, want {status}")
        pids = stage.noted()
        if not wait_for(lambda: all(gone(pid) for pid in pids), SLACK):
            faults.append(f"{sig.name} to the runner's group: the tests' processes "
                          f"{[pid for pid in pids if not gone(pid)]} are left {SLACK} s later")


def check_held_output(stage, faults):
    rc, out, secs = stage.run("--filter", "Fake.HeldOutput", "--timeout", "300")
    holders = stage.noted()
    if rc != 1 or "its output stayed open" not in out:
        faults.append(f"a test whose output a process outside its group holds: exit status {rc}, "
                      f"want 1 with the held output named:\n{out}")
    if secs > SLACK:
        faults.append(f"a test whose output a process outside its group holds: the runner took "
                      f"{secs:.0f} s")
    if not wait_for(lambda: all(gone(pid) for pid in holders), SLACK):
        faults.append(f"the process {holders} that held a test's output is left")


def check_left_group(stage, faults):
    """A test's child that leaves its group, holding nothing of the runner's,
    ends when the runner does."""
    rc, out, _ = stage.run("--filter", "Fake.LeavesItsGroup", "--timeout", "300")
    left = stage.noted()
    if rc != 0:
        faults.append(f"a test whose child leaves its group: exit status {rc}, want 0:\n{out}")
    if not wait_for(lambda: all(gone(pid) for pid in left), SLACK):
        faults.append(f"the process {left} that left a test's group is left after the runner")


def check_descriptors(stage, faults):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 1100
    if soft < want + 100:
        if hard != resource.RLIM_INFINITY and hard < want + 100:
            print(f"descriptors: skipped, the limit is {hard}")
            return
        resource.setrlimit(resource.RLIMIT_NOFILE, (want + 100, hard))
    fds = [os.open(os.devnull, os.O_RDONLY) for _ in range(want)]
    try:
        rc, out, _ = stage.run("--filter", "Fake.Quick", pass_fds=fds)
    finally:
        for fd in fds:
            os.close(fd)
    if rc != 0:
        faults.append(f"with {want} descriptors open: exit status {rc}:\n{out}")


# (what, arguments, list lines, what the message says); each is refused
# with status 1 before any test runs (the hanging tests would time out).
REFUSED = [
    ("--jobs 0", ["--jobs", "0"], None, "--jobs 0: want 1 or more"),
    ("a model twice", ["--cpu", "ModelA,ModelA"], None, "names ModelA twice"),
    ("an unknown model", ["--cpu", "ModelD"], None, "ModelD is not a model"),
    ("a first line with more words", [], ["first fake_tests Fake.Quick slow why"],
     "list.txt:2: a `first` line"),
    ("a list model the emulator does not know", [],
     ["ModelA,ModelD fake_tests Fake.Quick fails why"], "list.txt:2: `ModelD` is not a model"),
    ("another kind", [], ["* fake_tests Fake.Quick flaky why"], "list.txt:2: the kind `flaky`"),
    ("a repeated entry", [],
     ["* fake_tests Fake.Hang fails why", "ModelB fake_tests Fake.Hang slow why"],
     "list.txt:3: repeats"),
    ("a repeated first line", [], ["first fake_tests Fake.*", "first fake_tests Fake.*"],
     "list.txt:3: repeats"),
    ("a stale entry", [], ["first fake_tests Fake.*", "ModelB fake_tests Fake.Gone fails why"],
     "list.txt:3: fake_tests Fake.Gone matches none"),
]

# What the runner takes (status 0): the same pattern for other models,
# entries for a model or a binary that this run does not list, a stale
# entry under a filter (the listings are not full).
TAKEN = [
    ("entries the run does not hold to", ["--cpu", "ModelA"],
     ["first fake_tests Fake.*", "ModelB fake_tests Fake.Quick fails why",
      "ModelC fake_tests Fake.Quick slow why", "ModelB fake_tests Fake.Gone fails why",
      "* other_tests Gone.* fails why"]),
    ("a stale entry under a filter", ["--filter", "Fake.Quick"],
     ["* fake_tests Fake.Gone fails why"]),
]


def check_refusals(stage, faults):
    for what, args, lines, says in REFUSED:
        rc, out, _ = stage.run("--timeout", "5", *args, lines=lines)
        if rc != 1 or says not in out or "Traceback" in out:
            faults.append(f"{what}: exit status {rc}, want 1 with `{says}`:\n{out}")
    for what, args, lines in TAKEN:
        rc, out, _ = stage.run("--timeout", "5", *args, lines=lines, hangs=False)
        if rc != 0:
            faults.append(f"{what}: exit status {rc}, want 0:\n{out}")


def main():
    # The runner inherits these: a signal it ignores would not end it, and
    # SIGQUIT is to leave no core file.
    for s in (signal.SIGQUIT, signal.SIGINT):
        signal.signal(s, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))
    faults = []
    with tempfile.TemporaryDirectory(prefix="run_as_cpu_check.") as work:
        stage = Stage(work)
        for check in (check_signals, check_held_output, check_left_group, check_descriptors,
                      check_refusals):
            check(stage, faults)
        stage.clean()
    print("\n".join(faults) if faults else "the runner ends its tests' processes, bounds the "
          "drain of their output, and refuses what makes no sense")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
