"""The kernel tables, read from their descriptors (kernel/<TARGET>/target.h),
which the build reads too (cmake/TesmiraKernels.cmake, TESMIRA_TABLE_NAMES):
the one list of them for the test scripts.

    tables()  [(name, TARGET, isa_class)] in id order, the name being the one
              TESMIRA_CORETYPE takes (<T>_NAME), the target the descriptor's
              folder (kolvane_<TARGET>, target_<TARGET>)
    names()   the names alone
    targets() the targets alone

Run as `kernel_tables.py build/generated/tesmira_targets.h` (the CTest
kernel_table_list), it checks that this reading is the build's.
"""
import os
import re
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def tables(source=SOURCE):
    kernel = os.path.join(source, "kernel")
    by_id = {}
    for t in sorted(os.listdir(kernel)):
        path = os.path.join(kernel, t, "target.h")
        if not os.path.isfile(path):
            continue
        with open(path) as f:
            fields = dict(re.findall(rf"^#define {t}_(ID|NAME|ISA) +(\w+)", f.read(), re.M))
        if set(fields) != {"ID", "NAME", "ISA"} or not fields["ID"].isdigit():
            raise SystemExit(f"kernel/{t}/target.h: {t}_ID, {t}_NAME or {t}_ISA is missing")
        i = int(fields["ID"])
        if i in by_id:
            raise SystemExit(f"kernel/{t}/target.h: {t}_ID {i} is also {by_id[i][1]}'s")
        by_id[i] = (fields["NAME"], t, fields["ISA"])
    if sorted(by_id) != list(range(len(by_id))):
        raise SystemExit("kernel/*/target.h: the targets' ids have a gap")
    return [by_id[i] for i in range(len(by_id))]


def names(source=SOURCE):
    return [name for name, _, _ in tables(source)]


def targets(source=SOURCE):
    return [t for _, t, _ in tables(source)]


def main(argv):
    """kernel_tables.py REGISTRY: the list read here is the build's, the
    targets of build/generated/tesmira_targets.h with descriptors, in id
    order, and their display names."""
    if len(argv) != 2:
        raise SystemExit(main.__doc__)
    with open(argv[1]) as f:
        text = f.read()
    filled = re.search(r"#define TESMIRA_FILLED_TARGETS\(X\)(.*)", text).group(1)
    named = dict(re.findall(r"X\((\w+), (\w+)\)",
                             re.search(r"#define TESMIRA_TARGET_NAMES\(X\)(.*)", text).group(1)))
    build = [(named.get(t), t) for t in re.findall(r"X\((\w+)\)", filled)]
    here = [(name, t) for name, t, _ in tables()]
    if build != here:
        print(f"kernel_tables.py reads {here}\nthe build's registry {argv[1]} has {build}")
        return 1
    print(f"{len(here)} kernel tables, as the build's registry has them")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
