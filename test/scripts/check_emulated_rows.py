#!/usr/bin/env python3
"""Every row of a table runs in some build.

    check_emulated_rows.py <test/unit> <TABLE>...

The production build skips the rows of a table whose instructions the
processor lacks; the emulation build runs them where it makes the table
runnable, but it compiles only unit/emulated/*.cpp and the sources that
unit/emulated_rows.txt lists with their tables. The tables named here are
those the production build can leave to the emulation build (their class
asks for less there). A source outside unit/emulated/ that names one of them
(`kolvane_<T>`, `target_<T>`, `"<T>"`, or the AVX-512 tables' row list, in
the source or a header of unit/ it includes) must be listed with it, or
listed with `none` where it names the table without running its code (a
selection or a layout test).
"""
import os
import re
import sys

GENERIC = {
    # The AVX-512 tables' row list: a source that takes rows from it runs
    # the tables it holds.
    "avx512_tables::kTables": ["SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS"],
    "avx512_tables::here": ["SKYLAKEX", "COOPERLAKE", "SAPPHIRERAPIDS"],
}


LOOKUPS = ("table_rows.h", "avx512_tables.h", "kernel_gemm_rows.h")


def local_headers(unit, path, seen):
    text = open(path).read()
    out = [text]
    for inc in re.findall(r'#include "unit/([^"]+\.h)"', text):
        h = os.path.join(unit, inc)
        # Headers that look rows up by name: the source's own names count.
        if inc in LOOKUPS or h in seen or not os.path.exists(h):
            continue
        seen.add(h)
        out += local_headers(unit, h, seen)
    return out


def main():
    unit, tables = sys.argv[1], sys.argv[2:]
    listed = {}
    with open(os.path.join(unit, "emulated_rows.txt")) as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                listed.setdefault(words[0], set()).update(words[1:])
    bad = []
    for name in sorted(os.listdir(unit)):
        if not name.endswith(".cpp"):
            continue
        text = "\n".join(local_headers(unit, os.path.join(unit, name), set()))
        named = set()
        for t in tables:
            if re.search(rf'\b(kolvane|target)_{t}\b|"{t}"', text):
                named.add(t)
        for key, which in GENERIC.items():
            if key in text:
                named.update(tables if which is None else [t for t in which if t in tables])
        if not named:
            continue
        have = listed.get(name, set())
        if "none" in have:
            continue
        missing = sorted(named - have)
        if missing:
            bad.append(f"unit/{name} names {', '.join(missing)}: list it in unit/emulated_rows.txt "
                       "with the tables whose rows it runs (or `none`)")
    for name in listed:
        if not os.path.exists(os.path.join(unit, name)):
            bad.append(f"unit/emulated_rows.txt lists {name}, which does not exist")
    print("\n".join(bad) if bad else f"every source naming {', '.join(tables)} is listed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
