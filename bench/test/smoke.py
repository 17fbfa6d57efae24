#!/usr/bin/env python3
"""Quick runs of tesmira_bench that check what it reports.

  smoke.py BENCH WORKDIR MODE FAULTY_LIB
    absent_peers  peers that cannot be had are reported absent; the run completes
    reference     the system's reference BLAS: every routine measured and verified,
                  CSV and plot written
    faulty        a library with deliberate faults: its wrong results are reported
                  wrong and carry no figure, its right ones count
    too_slow      a peer whose calls take far longer than Tesmira's is stopped and
                  reported too slow, and the run goes on
    own_files     the busy pass, and the reference LAPACK on BLIS where the BLIS peer is
                  unpacked: each run ends cleanly, leaves its temporary directory empty
                  and writes nothing into the peers directory (a file another run has
                  loaded is never rewritten)
    same_config   a forced copy that ends up in the configuration the processor's own
                  selection gives (Tesmira-ZEN on a ZEN machine, BLIS forced to what it
                  picks itself) is not measured again: its columns repeat the other's
                  figures; the summary shows both same-ISA pairs
    sweeps        the default sweep measures every routine at a small and a large square
                  size, and the longer sweep (--full) at least as far
No mode downloads anything (--no-fetch).
"""
import csv
import os
import shutil
import subprocess
import sys
import time

SYSTEM_REFERENCE = "/usr/lib/x86_64-linux-gnu/blas/libblas.so.3"
SKIP = 77


def run(bench, out, *args, env=None):
    shutil.rmtree(out, ignore_errors=True)
    cmd = [bench, "--quick", "--no-fetch", "--out=" + out, *args]
    p = subprocess.run(cmd, capture_output=True, text=True, timeout=240, env=env)
    sys.stdout.write(p.stdout)
    sys.stderr.write(p.stderr)
    rows = []
    path = os.path.join(out, "bench.csv")
    if os.path.exists(path):
        with open(path, newline="") as f:
            rows = list(csv.DictReader(f))
    MACHINE_ROWS[:] = [r for r in rows if r["library"] == "machine"]
    return p.returncode, p.stdout, [r for r in rows if r["library"] != "machine"]


# The machine's own figures (peak FMA rate, stream bandwidth) of the last run.
MACHINE_ROWS = []


def expect(cond, what):
    if not cond:
        print("FAILED:", what)
        sys.exit(1)


def by(rows, **kw):
    return [r for r in rows if all(r[k] == v for k, v in kw.items())]


def check_figures(rows):
    """An ok result has a positive figure and a share of peak; others have none.
    The share is written with four decimals, so a tiny problem's share may read
    0.0000: that is right only when the figure is below half a unit of the last
    decimal of the largest peak in its unit (twice the double-precision FMA
    peak, for single precision)."""
    largest = {}
    for m in MACHINE_ROWS:
        largest[m["unit"]] = max(largest.get(m["unit"], 0.0), float(m["figure"] or 0))
    for r in rows:
        if r["status"] == "ok":
            empty = r["n"] == "0"  # no work, no figure
            if empty:
                continue
            figure, share = float(r["figure"]), float(r["fraction_of_peak"])
            expect(figure > 0 and share >= 0, "ok result without a figure: %s" % r)
            peak = largest.get(r["unit"], 0.0) * (2 if r["unit"] == "GFLOPS" else 1)
            expect(share > 0 or figure < 0.00005 * peak,
                   "share of peak 0 for a figure that is not tiny: %s" % r)
        else:
            expect(r["figure"] == "" and r["note"] != "",
                   "%s result with a figure or without a reason: %s" % (r["status"], r))


def absent_peers(bench, work, faulty):
    code, out, rows = run(bench, work + "/absent", "--peers-dir=" + work + "/no-such-dir",
                          "--routines=dgemm_nn,daxpy", "--threads=1,2")
    expect(code == 0, "exit code %d" % code)
    for label in ("BLIS", "reference"):
        expect(any(l.split()[:2] == [label, "absent"] for l in out.splitlines()),
               label + " not reported absent")
    expect(rows, "no CSV rows")
    for key in ("blis", "reference"):
        peer = by(rows, library=key)
        expect(peer and all(r["status"] == "absent" for r in peer), key + " rows not absent")
    # Tesmira is loaded from the build tree; each routine it lacks is absent.
    mine = by(rows, library="tesmira")
    expect(mine and all(r["status"] in ("ok", "absent") for r in mine), "tesmira rows: %s" % mine)
    check_figures(rows)
    expect({r["pass_threads"] for r in rows} == {"1", "2"}, "both thread passes")


def reference(bench, work, faulty):
    if not os.path.exists(SYSTEM_REFERENCE):
        print("the system's reference BLAS is not installed")
        sys.exit(SKIP)
    code, out, rows = run(bench, work + "/reference", "--libs=tesmira,reference",
                          "--lib", "reference=" + SYSTEM_REFERENCE, "--threads=1,all")
    expect(code == 0, "exit code %d" % code)
    ref = by(rows, library="reference")
    # The reference BLAS holds no LAPACK routine and no extension: the
    # factorization, GEMMT and complex symmetric product rows are absent for it.
    not_held = lambda r: (r["routine"][1:].startswith(("getrf", "potrf", "trtri", "lauum", "gemmt"))
                          or r["routine"].startswith("csymv"))
    expect(ref and all(r["status"] == "ok" or (not_held(r) and r["status"] == "absent") for r in ref),
           "reference results not all verified: %s" % [r for r in ref if r["status"] != "ok"])
    routines = {r["routine"] for r in ref}
    listed = subprocess.run([bench, "--list"], capture_output=True, text=True).stdout
    expect(routines == {l.split()[0] for l in listed.splitlines()}, "every listed routine ran")
    expect(all(r["status"] in ("ok", "absent") for r in by(rows, library="tesmira")),
           "tesmira results wrong")
    check_figures(rows)
    # The reference is not threaded: the all-core pass shows its 1-thread figure.
    expect(all(r["threads_used"] == "1" for r in ref), "reference used more than one thread")
    # A progress line per row, as it is done, numbered through both passes.
    progress = [l for l in out.splitlines() if l.startswith("[")]
    total = len({(r["pass_threads"], r["routine"], r["dims"]) for r in rows})
    expect([int(l[1:].split("/")[0]) for l in progress] == list(range(1, total + 1)),
           "progress lines: %d for %d rows" % (len(progress), total))
    # The summary names every family with a ratio in both passes.
    summary = out[out.index("== summary"):].splitlines()
    for family in ("gemm", "symm", "syrk", "syr2k", "trmm", "trsm", "gemv", "axpy", "iamax"):
        line = [l for l in summary if l.split()[:1] == [family]]
        cells = line[0].split("|")[1:] if line else []
        expect(len(cells) == 2 and all(c.split()[:1] != ["-"] for c in cells),
               "summary of %s: %s" % (family, line))
    # A plot per Level 3 family, with both passes.
    for family in ("gemm", "symm", "syrk", "syr2k", "trmm", "trsm"):
        stem = os.path.join(work, "reference", family)
        with open(stem + ".gp") as f:
            script = f.read()
        expect("key outside" in script and script.count("\nplot ") >= 2,
               family + " plot script")
        if shutil.which("gnuplot"):
            expect(os.path.getsize(stem + ".png") > 1000, family + " plot not written")
        else:
            expect("gnuplot not found" in out, "missing gnuplot not reported")


def faulty(bench, work, faulty_lib):
    code, out, rows = run(bench, work + "/faulty", "--libs=reference,faulty",
                          "--lib", "reference=" + SYSTEM_REFERENCE, "--lib", "faulty=" + faulty_lib,
                          "--routines=dgemm_nn,daxpy,ddot,idamax,dscal", "--threads=1")
    expect(code == 3, "exit code %d, want 3 for wrong results" % code)
    expect("WRONG results" in out, "wrong results not listed")
    f = {(r["routine"], r["n"]): r["status"] for r in by(rows, library="faulty")}
    want = {
        # beta ignored: wrong wherever C has nonzero entries
        ("dgemm_nn", "16"): "wrong", ("dgemm_nn", "33"): "wrong", ("dgemm_nn", "64"): "wrong",
        # the odd tail lost
        ("daxpy", "0"): "ok", ("daxpy", "1"): "wrong", ("daxpy", "1000"): "ok",
        ("daxpy", "4099"): "wrong",
        ("ddot", "1000"): "ok", ("ddot", "4099"): "ok",
        # ties resolved to the last
        ("idamax", "1"): "ok", ("idamax", "1000"): "wrong", ("idamax", "4099"): "wrong",
        # not exported
        ("dscal", "1000"): "absent",
    }
    for key, status in want.items():
        expect(f.get(key) == status, "faulty %s n=%s: %s, want %s" % (key + (f.get(key), status)))
    check_figures(rows)
    if os.path.exists(SYSTEM_REFERENCE):
        ref = by(rows, library="reference")
        expect(ref and all(r["status"] == "ok" for r in ref), "reference results not all ok")


def too_slow(bench, work, faulty_lib):
    start = time.monotonic()
    code, out, rows = run(bench, work + "/too_slow", "--libs=tesmira,faulty",
                          "--lib", "faulty=" + faulty_lib, "--routines=dcopy", "--threads=1")
    took = time.monotonic() - start
    expect(code == 0, "exit code %d" % code)
    f = {r["n"]: r for r in by(rows, library="faulty")}
    # Right and quick below n = 1000; from there a call sleeps for half a
    # minute: stopped at the first such size, not measured at the next.
    expect(f["0"]["status"] == "ok" and f["1"]["status"] == "ok", "small sizes: %s" % f)
    expect(f["1000"]["status"] == "too slow" and f["1000"]["note"].startswith("too slow: > "),
           "n=1000: %s" % f["1000"])
    expect(f["4099"]["status"] == "too slow" and "not measured again" in f["4099"]["note"],
           "n=4099: %s" % f["4099"])
    expect(all(r["status"] == "ok" for r in by(rows, library="tesmira")), "tesmira rows")
    check_figures(rows)
    # One sleeping call runs half a minute: the run ended well before.
    expect(took < 25, "the run waited for the sleeping call: %.1f s" % took)
    expect("too slow: 2 peer results stopped" in out, "summary of the stopped results")


def tree(top):
    """Every file below top with its size and modification time."""
    found = {}
    for root, _, files in os.walk(top):
        for name in files:
            st = os.lstat(os.path.join(root, name))
            found[os.path.join(root, name)] = (st.st_size, st.st_mtime_ns)
    return found


def own_files(bench, work, faulty):
    peers = os.path.join(os.path.dirname(bench), "peers")
    tmp = os.path.join(work, "tmp")
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    env = dict(os.environ, TMPDIR=tmp)
    before = tree(peers)
    # The busy pass forks its spinners; a private copy is loaded beside it.
    code, out, _ = run(bench, work + "/busy", "--busy", "--libs=tesmira,tesmira_haswell",
                       "--routines=dgemm,dpotrf", "--peers-dir=" + peers, env=env)
    expect(code == 0, "busy pass exit code %d" % code)
    expect("busy pass: " in out and "Tesmira-HSW loaded" in " ".join(out.split()),
           "busy pass summary or the private copy missing")
    expect(os.listdir(tmp) == [], "left in TMPDIR: %s" % os.listdir(tmp))
    reference_lapack = "/usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3"
    if (os.path.exists(os.path.join(peers, "libblis4-openmp")) and shutil.which("patchelf")
            and os.path.exists(reference_lapack)):
        code, out, rows = run(bench, work + "/pair", "--libs=reflapack_blis", "--routines=dgetrf",
                              "--threads=1", "--peers-dir=" + peers, env=env)
        expect(code == 0, "reference LAPACK on BLIS exit code %d" % code)
        pair = by(rows, library="reflapack_blis")
        expect(pair and all(r["status"] == "ok" for r in pair), "pair rows: %s" % pair)
        expect(os.listdir(tmp) == [], "left in TMPDIR: %s" % os.listdir(tmp))
    else:
        print("no BLIS peer unpacked, patchelf or reference LAPACK: the pair is not run")
    expect(tree(peers) == before, "the peers directory was written")


def loaded_configs(out):
    """Label -> what the library says decides its code ("target Zen", "BLIS ... for zen3")."""
    found = {}
    for line in out.splitlines():
        words = line.split()
        if len(words) > 2 and words[1] == "loaded":
            detail = line.split(";")[0].split(", ")
            found[words[0]] = next((d for d in detail if d.startswith("target ")),
                                   next((d.split(" with kernels for ")[1].split()[0]
                                         for d in detail if " with kernels for " in d), None))
    return found


def same_config(bench, work, faulty):
    peers = os.path.join(os.path.dirname(bench), "peers")
    libs = ["tesmira", "tesmira_haswell", "tesmira_zen"]
    with_blis = os.path.exists(os.path.join(peers, "libblis4-openmp"))
    if with_blis:
        libs += ["blis", "blis_best", "blis_haswell", "blis_zen3"]
    code, out, rows = run(bench, work + "/same", "--libs=" + ",".join(libs), "--peers-dir=" + peers,
                          "--routines=dgemm_nn,daxpy", "--threads=1,2")
    expect(code == 0, "exit code %d" % code)
    check_figures(rows)
    config = loaded_configs(out)
    expect(not [l for l in out.splitlines() if l.split()[:1] and l.split()[0] in config and
                l.split()[1:2] == ["absent"]], "a loaded library also reported absent")
    key_label = {"tesmira": "Tesmira", "tesmira_haswell": "Tesmira-HSW", "tesmira_zen": "Tesmira-ZEN"}
    # Which library each one's figures must come from: the first of the
    # same family in the same configuration.
    if with_blis:
        in_csv = {r["library"] for r in rows}
        for label in config:
            if label == "BLIS" or label.startswith("BLIS-"):
                key_label[{"BLIS": "blis", "BLIS-HSW": "blis_haswell"}.get(
                    label, "blis_zen3" if label == "BLIS-zen3" and "blis_zen3" in in_csv
                    else "blis_best")] = label
    order = [k for k in libs if k in key_label]
    source = {}
    for i, k in enumerate(order):
        same = [j for j in order[:i] if config.get(key_label[j]) == config.get(key_label[k])
                and key_label[j].split("-")[0] == key_label[k].split("-")[0]]
        source[k] = same[0] if same else k
    expect(config.get("Tesmira-HSW") == "target Haswell", "Tesmira-HSW: %s" % config)
    expect(source["tesmira_haswell"] == "tesmira_haswell", "Tesmira-HSW is measured")
    cases = {}
    for r in rows:
        cases.setdefault((r["pass_threads"], r["routine"], r["dims"]), {})[r["library"]] = r
    expect(cases, "no CSV rows")
    for case, by_lib in cases.items():
        for k, src in source.items():
            if k not in by_lib:
                continue
            r, s = by_lib[k], by_lib[src]
            if src == k:
                expect(not r["note"].startswith("same configuration"), "%s %s: %s" % (k, case, r))
                expect(r["status"] != "ok" or float(r["spent_seconds"]) > 0,
                       "%s %s: no time spent" % (k, case))
            else:
                expect(r["note"].startswith("same configuration as " + src),
                       "%s %s not from %s: %s" % (k, case, src, r))
                expect((r["status"], r["figure"], r["seconds_per_call"]) ==
                       (s["status"], s["figure"], s["seconds_per_call"]),
                       "%s %s differs from %s" % (k, case, src))
                expect(float(r["spent_seconds"]) == 0, "%s %s measured again" % (k, case))
    for k, src in source.items():
        if src != k:
            expect(any(l.split()[:1] == [key_label[k]] and "the same configuration as " +
                       key_label[src] in l for l in out.splitlines()),
                   "%s not said to repeat %s" % (key_label[k], key_label[src]))
    if with_blis:
        # Both same-ISA pairs in the CSV and in the summary, in both passes.
        header = rows[0].keys()
        for column in ("tesmira_zen_over_blis_zen3", "tesmira_haswell_over_blis_haswell"):
            expect(column in header, column + " not in the CSV")
        block = out[out.index("== summary: the same instruction set"):].splitlines()
        heads = [c.strip() for c in block[1].split("|")[1:]]
        pairs = ["Tesmira-ZEN/BLIS-zen3", "Tesmira-HSW/BLIS-HSW"]
        expect(heads == [p + ": " + c for p in ("1 thread", "2 threads") for c in pairs],
               "pairs: %s" % heads)
        gemm = [l for l in block if l.split()[:1] == ["gemm"]]
        expect(gemm and all(c.split()[:1] != ["-"] for c in gemm[0].split("|")[1:]),
               "same-ISA summary of gemm: %s" % gemm)


def sweeps(bench, work, faulty):
    def listed(*args):
        out = subprocess.run([bench, "--list", *args], capture_output=True, text=True).stdout
        squares = {}
        for line in out.splitlines():
            name, sizes = line.split()[0], line.split("sizes:")[1].split()
            squares[name] = [int(s.split("x")[0]) for s in sizes if len(set(s.split("x"))) == 1]
        return squares
    default, full = listed(), listed("--full")
    expect(default and default.keys() == full.keys(), "routines of the sweeps")
    for name, sizes in default.items():
        expect(len(sizes) >= 2 and sizes == sorted(sizes) and sizes[-1] >= 4 * sizes[0],
               "%s: default sweep %s" % (name, sizes))
        expect(max(full[name]) >= sizes[-1] and len(full[name]) >= len(sizes),
               "%s: --full %s shorter than the default %s" % (name, full[name], sizes))


def main():
    bench, work, mode, faulty_lib = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    {"absent_peers": absent_peers, "reference": reference, "faulty": faulty,
     "too_slow": too_slow, "own_files": own_files, "same_config": same_config,
     "sweeps": sweeps}[mode](
        bench, work, faulty_lib)
    print("ok")


if __name__ == "__main__":
    main()
