#!/usr/bin/env python3
"""Every row of a table runs in some build.

    check_emulated_rows.py check <test/unit> <TABLE>...
    check_emulated_rows.py sources <test/unit> <TABLE>...

The production build skips the rows of a table whose instructions the
processor lacks; the emulation build runs them where it makes the table
runnable, but it compiles only unit/emulated/*.cpp and the sources that
unit/emulated_rows.txt lists with their tables.

`check` (the CTest emulated_rows_listed) is given the tables the production
build can leave to the emulation build (their class asks for less there). A
source outside unit/emulated/ that has rows of one of them must be listed
with it, or listed with `none` where it names the table without running its
code (a selection or a layout test). A source has rows of a table where it,
or a header of test/ it includes (however the include is written: beside
the including file, under test/ or under the source tree), names it
(`kolvane_<T>`, `target_<T>`, `"<T>"`), calls a row-list function of the
row headers (LOOKUPS: `avx512_tables::here()`, `kernel_gemm_rows::avx_rows()`,
...: the tables the function's body names), takes a row list of theirs as
test parameters (`ValuesIn(table_rows::kRows)`), or loops over such a list
or over every target by number (`t < filled_target_count`) asking in the
loop whether a table's rows run here (support/table_runs.h): every table
the loop reaches. Of a header, the source takes what defines nothing (a
using, a bare statement) and the definitions (functions, lists, types,
macros) that it uses, itself or through other such definitions: including
a header that has BARCELONA's rows beside others is not running them. The
row headers' own text, which names every table to look rows up by name, is
not the source's.

`sources` is the configure step's reading of the list (test/CMakeLists.txt):
given the tables the emulation build runs here, it prints the sources listed
with any of them, `;`-separated for CMake. Both modes fail on
a list that is not well formed: a source that does not exist or is listed
twice, a word that is no kernel table (kernel_tables.py), a source listed
without tables or with `none` beside tables. A `#` starts a comment, on a
line of its own or after a source's tables.
"""
import os
import re
import sys

import kernel_tables

# The row headers: the tables' row lists and the rule of where rows run.
# Their definitions are read for what each row-list function and list
# holds; their text does not count as their includers'.
LOOKUPS = ("unit/table_rows.h", "unit/avx512_tables.h", "unit/kernel_gemm_rows.h",
           "unit/kernel_l1_rows.h", "support/table_runs.h")

# Asking whether a table's rows (or its code) run here.
RUN_QUERY = re.compile(r"\b(rows_run_here|row_runs_here|runs_here|table_runs_here|all_run_here|"
                       r"twins_run_here|tables_run_here|SKIP_UNLESS_TABLE_RUNS|SKIP_UNLESS_TWINS_RUN)\b")
# A loop over every target by number.
NUMBER_LOOP = re.compile(r"\bfor\s*\(\s*int\s+(\w+)\s*=\s*0\s*;\s*\1\s*<\s*(?:tesmira::)?"
                         r"(?:filled_)?target_count\s*;")
RANGE_FOR = re.compile(r"\bfor\s*\(([^;()]*?):\s*([\w:]+)(\(\s*\))?\s*\)")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def block_after(text, pos):
    """The statement that starts at pos: a braced block, or up to its `;`."""
    while pos < len(text) and text[pos].isspace():
        pos += 1
    if pos < len(text) and text[pos] == "{":
        depth = 0
        for i in range(pos, len(text)):
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            if depth == 0:
                return text[pos:i + 1]
        return text[pos:]
    end = text.find(";", pos)
    return text[pos:end + 1 if end >= 0 else len(text)]


def header_end(text, pos):
    """The index after the `)` that closes the parenthesis opened at or after pos."""
    depth = 0
    for i in range(text.index("(", pos), len(text)):
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        if depth == 0:
            return i + 1
    return len(text)


def names_in(text, targets):
    return {t for t in targets if re.search(rf'\b(kolvane|target)_{t}\b|"{t}"', text)}


def resolve(test, including, inc):
    """The test header an include names, or None (library and system headers)."""
    source = os.path.dirname(test)
    for base in (os.path.dirname(including), test, source):
        path = os.path.normpath(os.path.join(base, inc))
        if os.path.isfile(path) and path.startswith(test + os.sep):
            return path
    return None


def included(test, path, seen, lookups):
    """The texts of path and of the test headers it includes, transitively,
    but for the row headers, whose paths go to `lookups`."""
    out = []
    with open(path) as f:
        text = strip_comments(f.read())
    out.append((path, text))
    for inc in re.findall(r'#\s*include\s*"([^"]+)"', text):
        h = resolve(test, path, inc)
        if h is None or h in seen:
            continue
        seen.add(h)
        if os.path.relpath(h, test) in LOOKUPS:
            lookups.add(h)
        else:
            out += included(test, h, seen, lookups)
    return out


class RowLists:
    """The row lists (arrays) and row-list functions (without parameters) of
    the row headers, each with the tables it holds."""

    def __init__(self, test, targets):
        self.lists = {}  # (namespace, name) -> (kind, body)
        for rel in LOOKUPS:
            with open(os.path.join(test, rel)) as f:
                text = strip_comments(f.read())
            ns = re.search(r"\bnamespace\s+(\w+)\s*\{", text)
            ns = ns.group(1) if ns else ""
            for m in re.finditer(r"\binline\s+[^;{}()]*?\b(\w+)\s*\(\s*\)\s*\{", text):
                self.lists[(ns, m.group(1))] = ("function", block_after(text, m.end() - 1))
            for m in re.finditer(r"\binline\s+const\s+[\w:<>, ]+?\b(\w+)\s*\[\s*\]\s*=\s*\{", text):
                self.lists[(ns, m.group(1))] = ("list", block_after(text, m.end() - 1))
        self.tables = {}
        for key in self.lists:
            self.tables[key] = self._tables(key, targets, set())

    def _tables(self, key, targets, busy):
        ns, _ = key
        body = self.lists[key][1]
        out = names_in(body, targets)
        busy = busy | {key}
        for other in self.lists:
            if other not in busy and self.refers(body, other, {k for k in self.lists if k[0] == ns}):
                out |= self._tables(other, targets, busy)
        return out

    def bare(self, context):
        """The lists and functions whose bare names are theirs in context
        (after a using of them or of their namespace)."""
        return {key for key in self.lists
                if re.search(rf"\busing\s+namespace\s+{key[0]}\s*;|\busing\s+{key[0]}::{key[1]}\s*;",
                             context)}

    @staticmethod
    def refers(text, key, bare):
        """Whether text names the list or function `key`: qualified, or bare
        where `bare` holds it."""
        kns, name = key
        if re.search(rf"\b{kns}::{name}\b", text):
            return True
        return key in bare and re.search(rf"(?<!::)(?<!\.)\b{name}\b", text) is not None

    @staticmethod
    def called(text, key, bare):
        """Whether text calls the row-list function `key`."""
        kns, name = key
        if re.search(rf"\b{kns}::{name}\s*\(\s*\)", text):
            return True
        return key in bare and re.search(rf"(?<!::)(?<!\.)\b{name}\s*\(\s*\)", text) is not None


def statements(text):
    """The statements of a header at namespace level: (name, text), the name
    being what the statement defines (a function, list, type, alias or
    macro) or None."""
    out, stack, start, i, n, depth = [], [], None, 0, len(text), 0

    def add(stmt):
        out.append((defined_name(stmt), stmt))

    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if depth == 0 and start is None:
            if c.isspace():
                i += 1
                continue
            if c == "#":
                end = i
                while True:
                    end = text.find("\n", end)
                    if end < 0 or text[end - 1] != "\\":
                        break
                    end += 1
                end = n if end < 0 else end
                add(text[i:end])
                i = end
                continue
            start = i
        if c in "{(":
            head = text[start:i] if start is not None else ""
            if depth == 0 and c == "{" and re.fullmatch(r'\s*(inline\s+)?namespace\b[\w:\s]*|\s*extern\s+"C"\s*', head):
                stack.append("ns")
                start = None
            else:
                stack.append(c)
                depth += 1
        elif c in "})":
            if stack and stack.pop() != "ns":
                depth -= 1
            elif depth == 0:  # a namespace closes
                start = None
            if depth == 0 and c == "}" and start is not None:
                j = i + 1
                while j < n and text[j].isspace():
                    j += 1
                if j >= n or text[j] not in ";,)=":  # a function's body ends
                    add(text[start:i + 1])
                    start = None
        elif c == ";" and depth == 0 and start is not None:
            add(text[start:i + 1])
            start = None
        i += 1
    if start is not None:
        add(text[start:])
    return out


def defined_name(stmt):
    m = re.match(r"\s*#\s*define\s+(\w+)", stmt)
    if m:
        return m.group(1)
    if stmt.lstrip().startswith("#"):
        return None
    s = stmt
    m = re.match(r"\s*template\s*<", s)
    if m:  # past the template's parameters
        depth, j = 0, m.end() - 1
        for j in range(m.end() - 1, len(s)):
            depth += {"<": 1, ">": -1}.get(s[j], 0)
            if depth == 0:
                break
        s = s[j + 1:]
    m = re.search(r"[(\[={]", s)
    if not m:
        return None
    name = re.search(r"(\w+)\s*$", s[:m.start()])
    if not name or name.group(1) in ("namespace", "using", "operator", "return"):
        return None
    return name.group(1)


def reached(text, bare, rows, targets, where, why):
    """What text itself reaches: the tables it names, the row-list functions
    it calls, the lists it takes as rows, its loops over every target or
    over a list that ask whether a table's rows run here. A bare name of a
    row header's is theirs where `bare` holds it (a using in the source or
    its headers)."""
    def add(tables, reason):
        for t in tables:
            why.setdefault(t, reason)

    for t in names_in(text, targets):
        add([t], f"names it in {where}")
    for key, (kind, _) in rows.lists.items():
        if kind == "function" and rows.called(text, key, bare):
            add(rows.tables[key], f"calls {key[0]}::{key[1]}() in {where}")
        if kind == "list":
            for m in re.finditer(r"\bValuesIn\s*\(\s*([\w:]+)\s*\)", text):
                if rows.refers(m.group(1), key, bare):
                    add(rows.tables[key], f"takes {key[0]}::{key[1]} as rows in {where}")
    for m in NUMBER_LOOP.finditer(text):
        if RUN_QUERY.search(block_after(text, header_end(text, m.start()))):
            add(targets, f"loops over every target in {where}")
    for m in RANGE_FOR.finditer(text):
        for key, (kind, _) in rows.lists.items():
            if not rows.refers(m.group(2), key, bare) or (kind == "function") != bool(m.group(3)):
                continue
            if RUN_QUERY.search(block_after(text, header_end(text, m.start()))):
                add(rows.tables[key], f"loops over {key[0]}::{key[1]} in {where}")


def rows_of(texts, rows, targets):
    """table -> why the source has its rows. The source's text counts whole;
    of its headers, the statements that define nothing, and each definition
    that the source, or a definition it uses, names."""
    (path, text), headers = texts[0], texts[1:]
    queue = [(os.path.basename(path), text)]
    defs = {}
    for hpath, htext in headers:
        base = os.path.basename(hpath)
        for name, stmt in statements(htext):
            if name is None:
                queue.append((base, stmt))
            else:
                defs.setdefault(name, []).append((f"{base} ({name})", stmt))
    bare = rows.bare("\n".join(t for _, t in texts))
    why, used = {}, set()
    while queue:
        where, text = queue.pop(0)
        reached(text, bare, rows, targets, where, why)
        for name in (set(re.findall(r"\w+", text)) & set(defs)) - used:
            used.add(name)
            queue += defs[name]
    return why


def read_listing(unit, targets):
    """unit/emulated_rows.txt: source -> its tables (or {"none"}), and the
    faults of the file."""
    listed, bad = {}, []
    path = os.path.join(unit, "emulated_rows.txt")
    with open(path) as f:
        for n, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            where = f"unit/emulated_rows.txt:{n}"
            source, tables = words[0], words[1:]
            if not os.path.isfile(os.path.join(unit, source)):
                bad.append(f"{where}: unit/{source} does not exist")
            if source in listed:
                bad.append(f"{where}: {source} is listed twice")
            if not tables:
                bad.append(f"{where}: {source} is listed without its tables (or `none`)")
            if "none" in tables and len(tables) > 1:
                bad.append(f"{where}: {source} is listed with `none` and tables")
            for t in tables:
                if t != "none" and t not in targets:
                    bad.append(f"{where}: {t} is not a kernel table ({', '.join(targets)})")
            listed[source] = set(tables)
    return listed, bad


def check(unit, tables, listed, targets):
    test = os.path.dirname(os.path.abspath(unit))
    rows = RowLists(test, targets)
    bad = []
    for name in sorted(os.listdir(unit)):
        if not name.endswith(".cpp"):
            continue
        path = os.path.join(os.path.abspath(unit), name)
        why = rows_of(included(test, path, {path}, set()), rows, targets)
        have = listed.get(name, set())
        if "none" in have:
            continue
        missing = sorted(set(why) & set(tables) - have)
        if missing:
            reasons = {}
            for t in missing:
                reasons.setdefault(why[t], []).append(t)
            how = (next(iter(reasons)) if len(reasons) == 1 else
                   "; ".join(f"{', '.join(ts)}: {r}" for r, ts in reasons.items()))
            bad.append(f"unit/{name} has rows of {', '.join(missing)} ({how}), which "
                       "unit/emulated_rows.txt does not list with it: list it with the tables "
                       "whose rows it runs (or `none`)")
    return bad


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("check", "sources"):
        sys.exit(__doc__)
    mode, unit, tables = sys.argv[1], sys.argv[2], sys.argv[3:]
    targets = kernel_tables.targets()
    for t in tables:
        if t not in targets:
            sys.exit(f"{t} is not a kernel table ({', '.join(targets)})")
    listed, bad = read_listing(unit, targets)
    if mode == "sources":
        if bad:
            sys.exit("\n".join(bad))
        print(";".join(s for s, have in sorted(listed.items()) if have & set(tables)))
        return 0
    bad += check(unit, tables, listed, targets)
    print("\n".join(bad) if bad else f"every source with rows of {', '.join(tables)} is listed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
