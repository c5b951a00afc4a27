#!/usr/bin/env python3
"""Reads a header as the reference should see it (Doxygen's input filter).

The headers' comments are plain // lines, written the way this library writes them: a
comment describes the declarations right under it, up to the next blank line, and a comment
after a declaration on its line describes that declaration. This turns them into Doxygen's
/// and ///< comments, giving each declaration of a commented run the run's comment.
"""
import re
import sys

FULL = re.compile(r"^(\s*)//(?:\s(.*))?$")
TRAILING = re.compile(r"^(.*?[;{},)])\s+//\s(.*)$")


def depth_change(code):
    code = re.sub(r'"(\\.|[^"\\])*"', '""', code)
    code = re.sub(r"'(\\.|[^'\\])*'", "''", code)
    return code.count("{") - code.count("}")


def main(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = []
    pending = []       # the comment lines just read
    group = None       # (depth, comment lines) describing the run below
    depth = 0
    open_statement = False  # a declaration runs on over several lines
    for line in lines:
        m = FULL.match(line)
        if m:
            pending.append(m.group(2) or "")
            out.append(f"{m.group(1)}///{(' ' + m.group(2)) if m.group(2) else ''}")
            continue
        stripped = line.strip()
        if not stripped or re.match(r"^(public|private|protected):", stripped):
            pending, group = [], None
            out.append(line)
            open_statement = False
            continue
        if pending:
            group = (depth, pending)
            pending = []
        elif group and group[0] == depth and not open_statement and not stripped.startswith("#"):
            indent = line[: len(line) - len(line.lstrip())]
            for text in group[1]:
                out.append(f"{indent}///{(' ' + text) if text else ''}")
        t = TRAILING.match(line)
        if t and "///" not in line:
            line = f"{t.group(1)} ///< {t.group(2)}"
            code = t.group(1)
        else:
            code = line
        depth += depth_change(code)
        if depth < (group[0] if group else 0):
            group = None
        open_statement = not re.search(r"[;{}:]\s*$", code.strip())
        out.append(line)
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
