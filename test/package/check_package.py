#!/usr/bin/env python3
"""Builds the Debian package and installs it into scratch roots.

  check_package.py CPACK BUILD_DIR WORK_DIR CMAKE

Checks the package's files and control data with dpkg-deb (its Installed-Size
the files' own, the library stripped), then installs,
removes and purges it with dpkg into scratch roots (--root with chrootless
maintainer scripts, so update-alternatives works under the root and this
machine's own alternatives are never touched), and checks after each step
where the run-time names lead. Last, a program built with the installed
CMake package runs on the installed library.
"""
import os
import shutil
import subprocess
import sys

ARCH = "x86_64-linux-gnu"
LIBDIR = "/usr/lib/" + ARCH
NAMES = ("libblas.so.3", "libcblas.so.3", "liblapack.so.3", "liblapacke.so.3")
LIBRARY = LIBDIR + "/libtesmira.so.0.1.0"


def fail(what):
    print("FAILED:", what)
    sys.exit(1)


def expect(cond, what):
    if not cond:
        fail(what)


def run(cmd, env=None, cwd=None):
    p = subprocess.run(cmd, capture_output=True, text=True, env=env, cwd=cwd)
    if p.returncode != 0:
        fail("%s: exit %d\n%s%s" % (" ".join(cmd), p.returncode, p.stdout, p.stderr))
    return p.stdout + p.stderr


def build_package(cpack, build, work):
    out = os.path.join(work, "out")
    shutil.rmtree(out, ignore_errors=True)
    run([cpack, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    expect(len(debs) == 1, "one package made: %s" % debs)
    return os.path.join(out, debs[0])


def check_contents(deb):
    listing = {}
    for line in run(["dpkg-deb", "-c", deb]).splitlines():
        fields = line.split()
        path = fields[5].lstrip(".")
        listing[path.rstrip("/") or "/"] = fields[7] if len(fields) > 7 else None
    want = {
        LIBRARY: None,
        LIBDIR + "/libtesmira.so.0": "libtesmira.so.0.1.0",
        LIBDIR + "/libtesmira.so": "libtesmira.so.0",
        "/usr/include/tesmira/cblas.h": None,
        "/usr/include/tesmira/tesmira.h": None,
        LIBDIR + "/pkgconfig/tesmira.pc": None,
        LIBDIR + "/cmake/Tesmira/TesmiraConfig.cmake": None,
        LIBDIR + "/cmake/Tesmira/TesmiraConfigVersion.cmake": None,
        LIBDIR + "/cmake/Tesmira/TesmiraTargets.cmake": None,
    }
    # The alternatives' targets: links to the library, outside the
    # directory ldconfig reads.
    for name in NAMES:
        want[LIBDIR + "/tesmira/" + name] = "../libtesmira.so.0"
    for path, target in want.items():
        expect(path in listing, "%s not in the package" % path)
        expect(listing[path] == target, "%s -> %s, want %s" % (path, listing[path], target))

    control = run(["dpkg-deb", "-f", deb])
    fields = dict(l.split(": ", 1) for l in control.splitlines() if ": " in l and l[0] != " ")
    # Installed-Size is the files' own size, as dpkg's tools count it (each
    # regular file in KiB rounded up, every link and directory 1 KiB): the
    # links to the library are not counted at its size.
    kib = 0
    for line in run(["dpkg-deb", "-c", deb]).splitlines():
        fields_of = line.split()
        if fields_of[5] in ("./", "."):
            continue
        kib += (int(fields_of[2]) + 1023) // 1024 if fields_of[0].startswith("-") else 1
    expect(fields.get("Installed-Size") == str(kib),
           "Installed-Size %s KiB, the files take %d" % (fields.get("Installed-Size"), kib))
    expect(fields.get("Package") == "tesmira", "package name: %s" % fields)
    expect(fields.get("Architecture") == "amd64", "architecture: %s" % fields)
    for dep in ("libc6", "libgfortran5"):
        expect(dep in fields.get("Depends", ""), "depends on %s: %s" % (dep, fields))
    # Maintainer scripts, executable, and the ldconfig trigger.
    ctrl = run(["sh", "-c", "dpkg-deb --ctrl-tarfile '%s' | tar tvf -" % deb])
    for script in ("postinst", "prerm", "postrm"):
        line = [l for l in ctrl.splitlines() if l.endswith("./" + script)]
        expect(line and line[0].startswith("-rwx"), "%s missing or not executable: %s" % (script, ctrl))
    triggers = run(["sh", "-c", "dpkg-deb --ctrl-tarfile '%s' | tar xOf - ./triggers" % deb])
    expect("activate-noawait ldconfig" in triggers, "ldconfig trigger: %r" % triggers)


def check_stripped(deb, work):
    """The library is stripped of its symbol table, its exported names kept,
    and no other package (of debug symbols) is made beside it."""
    root = os.path.join(work, "stripped")
    shutil.rmtree(root, ignore_errors=True)
    run(["dpkg-deb", "-x", deb, root])
    sections = run(["readelf", "-S", "-W", root + LIBRARY])
    expect(".symtab" not in sections and ".debug_info" not in sections,
           "the library is not stripped:\n" + sections)
    names = run(["nm", "-D", "--defined-only", root + LIBRARY])
    expect(" T dgemm_\n" in names and " T cblas_dgemm\n" in names, "exported names lost")


def make_root(root, reference, lapacke_file):
    """An empty dpkg database under `root`; with `reference`, the reference
    BLAS and LAPACK registered as their packages do (priority 10); with
    `lapacke_file`, liblapacke.so.3 as the liblapacke package ships it."""
    shutil.rmtree(root, ignore_errors=True)
    for d in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers",
              "var/lib/dpkg/alternatives", "etc/alternatives", "var/log", LIBDIR[1:]):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for f in ("status", "available"):
        open(os.path.join(root, "var/lib/dpkg", f), "w").close()
    env = dict(os.environ, DPKG_ROOT=root)
    if reference:
        for name, sub in (("libblas.so.3", "blas"), ("liblapack.so.3", "lapack")):
            os.makedirs(os.path.join(root, LIBDIR[1:], sub), exist_ok=True)
            target = "%s/%s/%s" % (LIBDIR, sub, name)
            open(root + target, "w").close()
            run(["update-alternatives", "--install", LIBDIR + "/" + name, name + "-" + ARCH,
                 target, "10"], env=env)
    if lapacke_file:
        open(root + LIBDIR + "/liblapacke.so.3.11.0", "w").close()
        os.symlink("liblapacke.so.3.11.0", root + LIBDIR + "/liblapacke.so.3")


def dpkg(root, *args):
    # dpkg wants ldconfig and start-stop-daemon on the PATH, which a user's
    # PATH may lack.
    env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    return run(["dpkg", "--root=" + root, "--force-script-chrootless", "--force-not-root",
                "--force-depends", "--log=" + root + "/var/log/dpkg.log", *args], env=env)


def resolve(root, path):
    """Follows the links of `path` inside `root` (absolute targets are read
    as under the root); returns the final path, or None if it is missing."""
    for _ in range(20):
        full = root + path
        if os.path.islink(full):
            target = os.readlink(full)
            path = target if target.startswith("/") else os.path.normpath(
                os.path.join(os.path.dirname(path), target))
            continue
        return path if os.path.exists(full) else None
    fail("link loop at " + path)


def query(root, name):
    """update-alternatives --query of a group under `root`, as a dict of
    the group's fields and {path: priority} of its alternatives."""
    p = subprocess.run(["update-alternatives", "--query", name + "-" + ARCH],
                       capture_output=True, text=True, env=dict(os.environ, DPKG_ROOT=root))
    if p.returncode != 0:
        return None, {}
    head, alts, current = {}, {}, None
    for line in p.stdout.splitlines():
        if ": " not in line:
            continue
        k, v = line.split(": ", 1)
        if k == "Alternative":
            current = v
        elif k == "Priority" and current:
            alts[current] = int(v)
        elif current is None:
            head[k] = v
    return head, alts


def check_installed(root, case, out, lapacke_file):
    """Every name leads to the library, in auto mode, above the reference;
    a name another package ships stays that package's."""
    for name in NAMES:
        head, alts = query(root, name)
        if lapacke_file and name == "liblapacke.so.3":
            expect(head is None, "%s: %s registered over another package's file" % (case, name))
            expect(resolve(root, LIBDIR + "/" + name) == LIBDIR + "/liblapacke.so.3.11.0",
                   "%s: liblapacke's own liblapacke.so.3 was replaced" % case)
            expect("not registered for " + name in out, "%s: no notice for %s" % (case, name))
            continue
        expect(head is not None and "not registered for " + name not in out,
               "%s: %s not registered: %s" % (case, name, out))
        mine = LIBDIR + "/tesmira/" + name
        expect(head.get("Status") == "auto" and head.get("Value") == mine,
               "%s: %s is %s" % (case, name, head))
        expect(all(p < alts[mine] for a, p in alts.items() if a != mine),
               "%s: %s priorities %s" % (case, name, alts))
        expect(resolve(root, LIBDIR + "/" + name) == LIBRARY,
               "%s: %s leads to %s" % (case, name, resolve(root, LIBDIR + "/" + name)))


def check_installs(deb, work):
    # (reference registered, liblapacke's own file present)
    for reference, lapacke_file in ((False, False), (True, True)):
        case = "reference %s, liblapacke %s" % (reference, lapacke_file)
        root = os.path.join(work, "root-%d%d" % (reference, lapacke_file))
        make_root(root, reference, lapacke_file)
        # Installed, and installed again over itself (an upgrade: the old
        # prerm keeps the names, the new postinst registers them again).
        for step in ("install", "reinstall"):
            out = dpkg(root, "--install", deb)
            check_installed(root, "%s, %s" % (case, step), out, lapacke_file)

        # Removed: the names lead back to the reference, or are gone.
        dpkg(root, "--remove", "tesmira")
        for name in NAMES:
            head, alts = query(root, name)
            expect(not any("tesmira" in a for a in alts), "%s: %s still has %s" % (case, name, alts))
            now = resolve(root, LIBDIR + "/" + name)
            if reference and name in ("libblas.so.3", "liblapack.so.3"):
                sub = "blas" if name == "libblas.so.3" else "lapack"
                expect(now == "%s/%s/%s" % (LIBDIR, sub, name),
                       "%s: after removal %s leads to %s" % (case, name, now))
            elif lapacke_file and name == "liblapacke.so.3":
                expect(now == LIBDIR + "/liblapacke.so.3.11.0",
                       "%s: liblapacke's file lost on removal" % case)
            else:
                expect(now is None and not os.path.lexists(root + LIBDIR + "/" + name),
                       "%s: %s left behind after removal" % (case, name))
        expect(not os.path.exists(root + LIBRARY), "%s: library left after removal" % case)

        dpkg(root, "--purge", "tesmira")
        status = run(["dpkg", "--root=" + root, "--force-not-root", "-l"])
        expect("tesmira" not in status, "%s: still listed after purge: %s" % (case, status))
        log = os.path.join(root, "var/log/alternatives.log")
        expect(os.path.exists(log), "%s: update-alternatives did not work under the root" % case)


def check_cmake_package(deb, work, cmake):
    """A C program built with find_package(Tesmira) from the unpacked
    package runs on the library in it."""
    root = os.path.join(work, "unpacked")
    shutil.rmtree(root, ignore_errors=True)
    run(["dpkg-deb", "-x", deb, root])
    pc = open(root + LIBDIR + "/pkgconfig/tesmira.pc").read()
    expect("prefix=/usr\n" in pc and "libdir=${prefix}/lib/" + ARCH in pc,
           "pkg-config file: %s" % pc)
    src = os.path.join(work, "consumer")
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(src)
    with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.20)\nproject(consumer C)\n"
                "find_package(Tesmira 0.1 REQUIRED)\nadd_executable(consumer consumer.c)\n"
                "target_link_libraries(consumer Tesmira::tesmira)\n")
    with open(os.path.join(src, "consumer.c"), "w") as f:
        f.write('#include <stdio.h>\n#include <cblas.h>\n#include <tesmira.h>\n'
                'int main(void) {\n  double x[3] = {1, 2, 3}, y[3] = {4, -5, 6};\n'
                '  printf("%s %g\\n", tesmira_get_corename(), cblas_ddot(3, x, 1, y, 1));\n'
                '  return 0;\n}\n')
    bld = os.path.join(src, "build")
    run([cmake, "-S", src, "-B", bld, "-DCMAKE_PREFIX_PATH=" + root + "/usr"])
    run([cmake, "--build", bld])
    out = run([os.path.join(bld, "consumer")],
              env=dict(os.environ, LD_LIBRARY_PATH=root + LIBDIR))
    expect(out.split()[-1] == "12", "consumer printed %r" % out)
    maps = run(["ldd", os.path.join(bld, "consumer")],
               env=dict(os.environ, LD_LIBRARY_PATH=root + LIBDIR))
    expect(root + LIBDIR + "/libtesmira.so.0" in maps, "consumer not on the package's library: %s" % maps)


def main():
    cpack, build, work, cmake = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    deb = build_package(cpack, build, work)
    check_contents(deb)
    check_stripped(deb, work)
    check_installs(deb, work)
    check_cmake_package(deb, work, cmake)
    print("ok")


if __name__ == "__main__":
    main()
