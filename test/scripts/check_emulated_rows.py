#!/usr/bin/env python3
"""Every row of a table runs in some build.

    check_emulated_rows.py check <test/unit> <TABLE>...
    check_emulated_rows.py sources <test/unit> <TABLE>...

The production build skips the rows of a table whose instructions the
processor lacks; the emulation build runs them where it makes the table
runnable, but it compiles only unit/emulated/*.cpp and the sources that
unit/emulated_rows.txt lists with their tables.

`check` (the CTest emulated_rows_listed) is given the tables the production
build can leave to the emulation build (their class asks for less there),
and holds the list to the sources both ways. A source outside unit/emulated/
that runs rows of one of them is listed with it; a table on a source's line
is one whose rows the source runs (and one of those given); a source that
names such tables without running their rows (a selection or a layout
test) is listed with `none`, and one that names none of them is not listed.

A source reaches a table where its code, or a header of test/ it includes
(however the include is written: beside the including file, under test/ or
under the source tree), names it: a word that is the table's target, its
instance or its id (`BARCELONA`, a macro's argument too, `kolvane_<T>`,
`target_<T>`) or a string that is the target alone (`"<T>"`, a row looked
up by name); words in comments and in other strings do not count. It runs
the rows of the tables it reaches where it asks whether a table's rows run
here (support/table_runs.h, or a definition of the row headers that asks:
a fixture that skips its row, `l1rows::here(...)`), since a test runs a
table's code only where it does. It runs them too where it calls a row-list
function of the row headers (LOOKUPS: `avx512_tables::here()`,
`kernel_gemm_rows::avx_rows()`, ...: the tables the function's body
names), takes a row list of theirs as test parameters
(`ValuesIn(table_rows::kRows)`), or loops over such a list or over every
target by number (`t < filled_target_count`) asking in the loop whether a
table's rows run here: every table the loop reaches. Of a header, the
source takes what defines nothing (a using, a bare statement) and the
definitions (functions, lists, types, macros) that it uses, itself or
through other such definitions: including a header that has BARCELONA's
rows beside others is not running them. The row headers' own text, which
names every table to look rows up by name, is not the source's.

`sources` is the configure step's reading of the list (test/CMakeLists.txt):
given the tables the emulation build runs here, it prints the sources listed
with any of them, `;`-separated for CMake. Both modes read the list alike
(read_listing) and fail on a list that is not well formed: a source that
does not exist or is listed twice (however its path is written), a word
that is no kernel table (kernel_tables.py), a source listed without tables
or with `none` beside tables. A `#` starts a comment, on a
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


# A comment, a string or character literal (raw strings too), in the order
# they start: a `//` inside a string is no comment, a quote inside a comment
# no string.
LEXEME = re.compile(r'//[^\n]*|/\*.*?\*/|(?<![\w])(?:u8|u|U|L)?R"([^(\s"\\]*)\(.*?\)\1"'
                    r'|"(?:\\.|[^"\\\n])*"|(?<![\w])\'(?:\\.|[^\'\\\n])+\'', re.S)


def comment(lexeme):
    return lexeme.startswith(("//", "/*"))


def strip_comments(text):
    """text without its comments (each a space); literals stay."""
    return LEXEME.sub(lambda m: " " if comment(m.group(0)) else m.group(0), text)


def without_literals(text):
    """text without comments, each string or character literal emptied."""
    return LEXEME.sub(lambda m: " " if comment(m.group(0)) else 2 * m.group(0)[-1], text)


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
    """The tables that comment-free text names in its code: a word that is
    the table's target, its instance or its id (`BARCELONA`, a macro's
    argument too; `kolvane_BARCELONA`, `target_BARCELONA`), or a string
    that is the target alone (`"BARCELONA"`, a row looked up by name). The
    words of other strings do not count."""
    code = without_literals(text)
    strings = {m.group(0) for m in LEXEME.finditer(text) if m.group(0).startswith('"')}
    return {t for t in targets
            if f'"{t}"' in strings or re.search(rf"\b(?:kolvane_|target_)?{t}\b", code)}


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
        headers = []  # (namespace, comment-free text)
        for rel in LOOKUPS:
            with open(os.path.join(test, rel)) as f:
                text = strip_comments(f.read())
            ns = re.search(r"\bnamespace\s+(\w+)\s*\{", text)
            headers.append((ns.group(1) if ns else "", text))
        self.lists = {}  # (namespace, name) -> (kind, body)
        for ns, text in headers:
            for m in re.finditer(r"\binline\s+[^;{}()]*?\b(\w+)\s*\(\s*\)\s*\{", text):
                self.lists[(ns, m.group(1))] = ("function", block_after(text, m.end() - 1))
            for m in re.finditer(r"\binline\s+const\s+[\w:<>, ]+?\b(\w+)\s*\[\s*\]\s*=\s*\{", text):
                self.lists[(ns, m.group(1))] = ("list", block_after(text, m.end() - 1))
        self.tables = {}
        for key in self.lists:
            self.tables[key] = self._tables(key, targets, set())
        self.askers = self._askers(headers)

    @staticmethod
    def _askers(headers):
        """The definitions of the row headers that ask whether a table's rows
        run here (RUN_QUERY), themselves or through another such: a fixture
        that skips its row, a list of the rows that run here. A macro's key
        has no namespace."""
        defs = {}
        for ns, text in headers:
            for name, stmt in statements(text):
                if name is not None:
                    key = ("" if stmt.lstrip().startswith("#") else ns, name)
                    defs[key] = defs.get(key, "") + "\n" + stmt  # overloads together
        askers, grew = set(), True
        while grew:
            grew = False
            for key, stmt in defs.items():
                near = {k for k in defs if k[0] in ("", key[0])}
                if key not in askers and (RUN_QUERY.search(stmt) or
                                          any(RowLists.refers(stmt, k, near) for k in askers)):
                    askers.add(key)
                    grew = True
        return askers

    def asks(self, text, bare):
        """How text asks whether a table's rows run here, or None."""
        m = RUN_QUERY.search(text)
        if m:
            return f"asks {m.group(1)}"
        for key in sorted(self.askers):
            if self.refers(text, key, bare):
                return f"uses {'::'.join(k for k in key if k)}, which asks"
        return None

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
        """The lists, functions and asking definitions whose bare names are
        theirs in context (after a using of them or of their namespace; a
        macro's name always)."""
        return {key for key in set(self.lists) | self.askers
                if not key[0] or
                re.search(rf"\busing\s+namespace\s+{key[0]}\s*;|\busing\s+{key[0]}::{key[1]}\s*;",
                          context)}

    @staticmethod
    def refers(text, key, bare):
        """Whether text names the list or function `key`: qualified, or bare
        where `bare` holds it."""
        kns, name = key
        if kns and re.search(rf"\b{kns}::{name}\b", text):
            return True
        return key in bare and re.search(rf"(?<!::)(?<!\.)\b{name}\b", text) is not None

    @staticmethod
    def called(text, key, bare):
        """Whether text calls the row-list function `key`."""
        kns, name = key
        if kns and re.search(rf"\b{kns}::{name}\s*\(\s*\)", text):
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
    m = re.match(r"\s*(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(\w+)\s*[:{]", s)
    if m:  # a type, with or without bases
        return m.group(1)
    m = re.search(r"[(\[={]", s)
    if not m:
        return None
    name = re.search(r"(\w+)\s*$", s[:m.start()])
    if not name or name.group(1) in ("namespace", "using", "operator", "return"):
        return None
    return name.group(1)


class Found:
    """What a source reaches, each table with the first reason found: the
    tables its code names, those it reaches through the row headers' row
    lists (calls, parameters, loops), and whether it asks whether a table's
    rows run here."""

    def __init__(self):
        self.named, self.in_lists, self.asks = {}, {}, None

    def runs(self):
        """The tables whose rows the source runs: those of the row lists it
        takes, and, where it asks whether rows run here (a test runs a
        table's code only where it does), those it names. A source that
        names a table without ever asking (a selection or layout test) runs
        no rows of it."""
        out = dict(self.in_lists)
        if self.asks:
            for t, why in self.named.items():
                out.setdefault(t, f"{why}, and {self.asks}")
        return out

    def reaches(self):
        return {**self.named, **self.in_lists}


def reached(text, bare, rows, targets, where, found):
    """What text itself reaches: the tables it names, the row-list functions
    it calls, the lists it takes as rows, its loops over every target or
    over a list that ask whether a table's rows run here, and whether it
    asks that at all. A bare name of a row header's is theirs where `bare`
    holds it (a using in the source or its headers)."""
    def add(tables, reason):
        for t in tables:
            found.in_lists.setdefault(t, reason)

    for t in names_in(text, targets):
        found.named.setdefault(t, f"names it in {where}")
    if found.asks is None:
        asks = rows.asks(text, bare)
        found.asks = asks and f"{asks} in {where}"
    for key, (kind, _) in rows.lists.items():
        if kind == "function" and rows.called(text, key, bare):
            add(rows.tables[key], f"calls {key[0]}::{key[1]}() in {where}")
        if kind == "list":
            for m in re.finditer(r"\bValuesIn\s*\(\s*([\w:]+)\s*\)", text):
                if rows.refers(m.group(1), key, bare):
                    add(rows.tables[key], f"takes {key[0]}::{key[1]} as rows in {where}")
    for m in NUMBER_LOOP.finditer(text):
        if rows.asks(block_after(text, header_end(text, m.start())), bare):
            add(targets, f"loops over every target in {where}")
    for m in RANGE_FOR.finditer(text):
        for key, (kind, _) in rows.lists.items():
            if not rows.refers(m.group(2), key, bare) or (kind == "function") != bool(m.group(3)):
                continue
            if rows.asks(block_after(text, header_end(text, m.start())), bare):
                add(rows.tables[key], f"loops over {key[0]}::{key[1]} in {where}")


def rows_of(texts, rows, targets):
    """What the source reaches (Found). The source's text counts whole; of
    its headers, the statements that define nothing, and each definition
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
    found, used = Found(), set()
    while queue:
        where, text = queue.pop(0)
        reached(text, bare, rows, targets, where, found)
        for name in (set(re.findall(r"\w+", text)) & set(defs)) - used:
            used.add(name)
            queue += defs[name]
    return found


def read_listing(unit, targets):
    """unit/emulated_rows.txt: source -> its tables (or {"none"}), and the
    faults of the file. The one reading of the list, the configure step's
    and the check's."""
    listed, lines, bad = {}, {}, []
    path = os.path.join(unit, "emulated_rows.txt")
    with open(path) as f:
        for n, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            where = f"unit/emulated_rows.txt:{n}"
            source, tables = os.path.normpath(words[0]), words[1:]
            if not os.path.isfile(os.path.join(unit, source)):
                bad.append(f"{where}: unit/{source} does not exist")
            if source in listed:
                bad.append(f"{where}: {source} is listed twice (first on line {lines[source]}): "
                           "give it one line with all its tables")
                continue
            if not tables:
                bad.append(f"{where}: {source} is listed without its tables (or `none`)")
            if "none" in tables and len(tables) > 1:
                bad.append(f"{where}: {source} is listed with `none` and tables")
            for t in tables:
                if t != "none" and t not in targets:
                    bad.append(f"{where}: {t} is not a kernel table ({', '.join(targets)})")
            listed[source], lines[source] = set(tables), n
    return listed, lines, bad


def grouped(tables, why):
    """`A, B (reason)` or `A: reason; B: reason`, the tables by reason."""
    reasons = {}
    for t in tables:
        reasons.setdefault(why[t], []).append(t)
    if len(reasons) == 1:
        return f"{', '.join(tables)} ({why[tables[0]]})"
    return "; ".join(f"{', '.join(ts)}: {r}" for r, ts in reasons.items())


def check(unit, tables, listed, lines, targets):
    """Both ways: a source's line lists every table of `tables` whose rows it
    runs and no other table; `none` where it names such tables without
    running their rows; no line where it names none of them."""
    test = os.path.dirname(os.path.abspath(unit))
    rows = RowLists(test, targets)
    bad = []
    sources = {n for n in os.listdir(unit) if n.endswith(".cpp")} | set(listed)
    for name in sorted(sources):
        path = os.path.join(os.path.abspath(unit), name)
        if not os.path.isfile(path):
            continue  # read_listing reports it
        found = rows_of(included(test, path, {path}, set()), rows, targets)
        runs, reaches = found.runs(), found.reaches()
        ran = [t for t in tables if t in runs]
        named = [t for t in tables if t in reaches]
        have = listed.get(name)
        line = f"unit/emulated_rows.txt:{lines.get(name)}"
        if have is None:
            if ran:
                bad.append(f"unit/{name} runs rows of {grouped(ran, runs)}, but "
                           "unit/emulated_rows.txt does not list it: list it with them")
            elif named:
                bad.append(f"unit/{name} names {grouped(named, reaches)} without running its "
                           "rows (it never asks whether a table's rows run here), but "
                           "unit/emulated_rows.txt does not list it: list it with `none`")
        elif have == {"none"}:
            if ran:
                bad.append(f"{line}: unit/{name} is listed with `none`, but runs rows of "
                           f"{grouped(ran, runs)}: list it with them")
            elif not named:
                bad.append(f"{line}: unit/{name} is listed with `none`, but names none of "
                           f"{', '.join(tables)}: drop its line")
        else:
            missing = [t for t in ran if t not in have]
            if missing:
                bad.append(f"{line}: unit/{name} runs rows of {grouped(missing, runs)}, which "
                           "its line does not list: add them")
            # A word that is no table is read_listing's fault, reported there.
            for t in sorted((have - {"none"} - set(ran)) & set(targets), key=targets.index):
                if t not in tables:
                    why = ("it is no table the production build can leave to the emulation "
                           f"build ({', '.join(tables)})")
                elif t in reaches:
                    why = (f"it names {t} ({reaches[t]}) but never asks whether a table's rows "
                           "run here, so it runs none of its rows")
                else:
                    why = (f"neither it nor a definition it uses from its headers names {t}, "
                           "calls a row list holding it or loops over every target")
                bad.append(f"{line}: unit/{name} is listed with {t}, but {why}: take {t} "
                           "off its line")
    return bad


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("check", "sources"):
        sys.exit(__doc__)
    mode, unit, tables = sys.argv[1], sys.argv[2], sys.argv[3:]
    targets = kernel_tables.targets()
    for t in tables:
        if t not in targets:
            sys.exit(f"{t} is not a kernel table ({', '.join(targets)})")
    listed, lines, bad = read_listing(unit, targets)
    if mode == "sources":
        if bad:
            sys.exit("\n".join(bad))
        print(";".join(s for s, have in sorted(listed.items()) if have & set(tables)))
        return 0
    bad += check(unit, tables, listed, lines, targets)
    print("\n".join(bad) if bad else
          f"every source with rows of {', '.join(tables)} is listed with those it runs")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
