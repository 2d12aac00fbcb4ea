#!/usr/bin/env python3
"""Lists the numbered texts of the program's two string tables as a gettext template (kestrom.pot).

Usage: extract_strings.py > po/kestrom.pot
The tables in src/string_table.cpp and code/wx/widget_strings.cpp are the source of truth.
"""
import ast
import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
TABLES = [TOP / "src/string_table.cpp", TOP / "code/wx/widget_strings.cpp"]


def table_strings(path):
    """The C string literals of a table, one per line, in order."""
    for line in path.read_text(encoding="utf-8").splitlines():
        match = re.match(r'^\s+("(?:[^"\\]|\\.)*"),\s+//\s*(\d+)$', line)
        if match:
            yield int(match.group(2)), ast.literal_eval(match.group(1))


def po_quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def main():
    seen = set()
    out = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', ""]
    for table in TABLES:
        for number, text in table_strings(table):
            if text in seen or not text:
                continue
            seen.add(text)
            out.append(f"#: {table.relative_to(TOP)}:{number}")
            if "%" in text:
                out.append("#, c-format")
            out += [f"msgid {po_quote(text)}", 'msgstr ""', ""]
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
