#!/usr/bin/env python3
"""Choose the reference LAPACK and LAPACKE objects that go into the library.

The reference archives are unpacked, every object that defines a name the
library implements itself (cmake/lapack_own.txt) is left out, and then every
object is left out whose undefined names are not all defined by the library's
own objects, by the other chosen objects or by the system libraries the
library links (the GNU Fortran runtime, libm, libc). The second rule keeps the
library self-contained while some BLAS routines are not built yet: a LAPACK
routine joins as soon as everything it calls is there.

Objects of a support archive (the test-matrix generators that LAPACKE's
?lagge, ?laghe, ?lagsy and ?latms wrappers call) are not candidates of their
own: one joins when a chosen object needs a name it defines, and its names
are kept out of the library's dynamic symbol table.

Writes the chosen objects into an archive (linked whole into the library),
the library's version script (the given one with the support names made
local), and lists beside the archive: the chosen objects with the names they
define, the objects the library's own routines replace (`replaced`), and the
objects left out because something they need is missing (`left_out`, empty
when the whole interface is there).
"""
import argparse
import os
import shutil
import subprocess
import sys


def symbol_tables(paths, dynamic=False):
    """For each file (an archive counts one entry per member, named
    'archive(member)'), the global names it defines with default or protected
    visibility and the names it leaves undefined. One readelf run per batch."""
    tables = {}
    for start in range(0, len(paths), 400):
        batch = paths[start:start + 400]
        cmd = ["readelf", "-W", "--dyn-syms" if dynamic else "-s"] + batch
        out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
        current = batch[0] if len(batch) == 1 else None
        for line in out.splitlines():
            if line.startswith("File: "):
                current = line[len("File: "):].strip()
                tables.setdefault(current, (set(), set()))
                continue
            f = line.split()
            if current is None or len(f) < 8 or not f[0].endswith(":"):
                continue
            bind, vis, ndx, name = f[4], f[5], f[6], f[7].split("@")[0]
            if bind not in ("GLOBAL", "WEAK") or not name:
                continue
            defined, undefined = tables.setdefault(current, (set(), set()))
            if ndx == "UND":
                if bind == "GLOBAL":
                    undefined.add(name)
            elif vis in ("DEFAULT", "PROTECTED"):
                defined.add(name)
    return tables


def defined_names(paths, dynamic=False):
    names = set()
    for defs, _ in symbol_tables(paths, dynamic).values():
        names |= defs
    return names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--own", required=True, help="file: names the library implements itself")
    ap.add_argument("--objects", required=True, help="file: the library's own object files, one a line")
    ap.add_argument("--archive", action="append", required=True)
    ap.add_argument("--support-archive", action="append", default=[])
    ap.add_argument("--exports-map", required=True, help="the library's version script")
    ap.add_argument("--exports-output", required=True,
                    help="the version script to link with: the given one, support names local")
    ap.add_argument("--system-lib", action="append", default=[])
    ap.add_argument("--work", required=True, help="directory for the unpacked objects")
    ap.add_argument("--output", required=True, help="archive of the chosen objects")
    args = ap.parse_args()

    own = set()
    with open(args.own) as fh:
        for line in fh:
            line = line.split("#")[0].strip()
            if line:
                own.add(line)

    with open(args.objects) as fh:
        objects = [o.strip() for o in fh.read().replace(";", "\n").split("\n") if o.strip()]
    library_defined = defined_names(objects)
    system_defined = defined_names(args.system_lib, dynamic=True)

    missing_own = sorted(n for n in own if n not in library_defined)
    if missing_own:
        sys.exit("select_lapack: names listed as the library's own are not defined by it: "
                 + " ".join(missing_own))

    if os.path.isdir(args.work):
        shutil.rmtree(args.work)
    os.makedirs(args.work)
    def unpack(archives, tag):
        members = {}  # unpacked object path -> (defined, undefined)
        for i, archive in enumerate(archives):
            sub = os.path.join(args.work, "%s%d" % (tag, i))
            os.makedirs(sub)
            subprocess.run(["ar", "x", os.path.abspath(archive)], cwd=sub, check=True)
            prefix = os.path.abspath(archive) + "("
            for member, table in symbol_tables([os.path.abspath(archive)]).items():
                if member.startswith(prefix) and member.endswith(")"):
                    members[os.path.join(sub, member[len(prefix):-1])] = table
        return members

    candidates = unpack(args.archive, "a")
    support = unpack(args.support_archive, "s")

    left_out, replaced = {}, {}
    for path, (defs, _) in candidates.items():
        clash = sorted(defs & library_defined)
        if clash:
            unlisted = [n for n in clash if n not in own]
            if unlisted:
                sys.exit("select_lapack: the library defines %s, which %s also defines; add the name to %s"
                         % (" ".join(unlisted), os.path.basename(path), args.own))
            replaced[path] = "the library defines " + " ".join(clash[:4])
    chosen = {p: v for p, v in candidates.items() if p not in replaced}

    # Support objects join while a chosen object needs one of their names.
    supporting = set()
    while True:
        available = library_defined | system_defined
        for defs, _ in chosen.values():
            available |= defs
        needed = set()
        for _, undefs in chosen.values():
            needed |= undefs - available
        joining = [p for p, (defs, _) in support.items()
                   if p not in chosen and defs & needed and not defs & library_defined]
        if not joining:
            break
        for p in joining:
            chosen[p] = support[p]
            supporting.add(p)

    # Leave out objects with unresolved names until nothing changes.
    while True:
        available = library_defined | system_defined
        for defs, _ in chosen.values():
            available |= defs
        dropped = False
        for path in list(chosen):
            unresolved = sorted(chosen[path][1] - available)
            if unresolved:
                left_out[path] = "needs " + " ".join(unresolved[:4])
                del chosen[path]
                dropped = True
        if not dropped:
            break

    # No name may be defined twice among the chosen objects.
    seen = {}
    for path, (defs, _) in chosen.items():
        for d in defs:
            if d in seen:
                sys.exit("select_lapack: %s is defined by %s and %s" % (d, seen[d], path))
            seen[d] = path

    if os.path.exists(args.output):
        os.remove(args.output)
    paths = sorted(chosen)
    for start in range(0, len(paths), 500):
        subprocess.run(["ar", "qcS", args.output] + paths[start:start + 500], check=True)
    subprocess.run(["ar", "s", args.output], check=True)

    base = os.path.splitext(args.output)[0]
    with open(base + ".chosen.txt", "w") as fh:
        for path in paths:
            fh.write("%s %s\n" % (os.path.basename(path), " ".join(sorted(chosen[path][0]))))
    for name, table in (("replaced", replaced), ("left_out", left_out)):
        with open("%s.%s.txt" % (base, name), "w") as fh:
            for path in sorted(table):
                fh.write("%s: %s\n" % (os.path.basename(path), table[path]))

    # The version script: the given one, with the support names local (an
    # exact name takes precedence over the script's global wildcard).
    hidden = sorted(set().union(*(chosen[p][0] for p in supporting)) if supporting else set())
    script = open(args.exports_map).read()
    marker = "local:"
    if marker not in script:
        sys.exit("select_lapack: %s has no local: list" % args.exports_map)
    lines = "".join("    %s;\n" % n for n in hidden)
    script = script.replace(marker, marker + "\n    /* test-matrix generators behind LAPACKE */\n"
                            + lines, 1) if hidden else script
    with open(args.exports_output, "w") as fh:
        fh.write(script)
    with open(base + ".support.txt", "w") as fh:
        fh.write("".join(n + "\n" for n in hidden))
    print("select_lapack: %d reference objects chosen (%d support objects, their names local), "
          "%d replaced by the library's own, %d left out"
          % (len(chosen), len(supporting), len(replaced), len(left_out)))


if __name__ == "__main__":
    main()
