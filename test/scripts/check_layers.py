#!/usr/bin/env python3
"""Checks the include graph of the source tree against its layers.

- A kernel folder kernel/<SET>/ includes no file of another kernel folder:
  code that two sets bind lives in kernel/shared/.
- Its code names no macro (<OTHER>_...) and no namespace (<other>::) of
  another kernel folder.
- A kernel folder holds no source file: its translation units are generated
  from kernel/<SET>/units.h.
- runtime/ includes nothing of kernel/, and kernel/ nothing of driver/ or
  interface/.

Prints every offending include and exits 1 when there is one.
usage: check_layers.py SOURCE_DIR
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def files(root, top):
    for d, _, names in os.walk(os.path.join(root, top)):
        for n in sorted(names):
            if n.endswith(('.h', '.cpp', '.c')):
                yield os.path.relpath(os.path.join(d, n), root)


def includes(root, path):
    with open(os.path.join(root, path), encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def kernel_folder(path):
    parts = path.split('/')
    if len(parts) >= 3 and parts[0] == 'kernel' and parts[1] not in ('shared', 'reference'):
        return parts[1]
    return None


def code_lines(root, path):
    """The lines of a file with its // comments removed."""
    with open(os.path.join(root, path), encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            yield number, line.split('//', 1)[0]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    faults = []
    folders = sorted(d for d in os.listdir(os.path.join(root, 'kernel'))
                     if os.path.isdir(os.path.join(root, 'kernel', d)) and d not in ('shared', 'reference'))
    foreign = {f: re.compile(r'\b(' + '|'.join(
        [o + r'_[A-Za-z0-9_]+' for o in folders if o != f] +
        [o.lower() + r'(?:_[a-z0-9]+)?::' for o in folders if o != f]) + r')') for f in folders}
    for path in files(root, 'kernel'):
        own = kernel_folder(path)
        if own and path.endswith(('.cpp', '.c')):
            faults.append(f'{path}: a source file in a kernel folder (units belong in kernel/{own}/units.h)')
        if own:
            for number, line in code_lines(root, path):
                if line.lstrip().startswith('#include'):
                    continue
                for name in sorted(set(foreign[own].findall(line))):
                    faults.append(f'{path}:{number}: kernel/{own} names {name} of another kernel folder')
        for number, inc in includes(root, path):
            other = kernel_folder(inc)
            if own and other and other != own:
                faults.append(f'{path}:{number}: kernel/{own} includes {inc} of kernel/{other}')
            if inc.startswith(('driver/', 'interface/')):
                faults.append(f'{path}:{number}: kernel/ includes {inc}')
    for path in files(root, 'runtime'):
        for number, inc in includes(root, path):
            if inc.startswith('kernel/'):
                faults.append(f'{path}:{number}: runtime/ includes {inc}')
    for f in faults:
        print(f)
    print(f'{len(faults)} include(s) against the layers')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
