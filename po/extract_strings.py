#!/usr/bin/env python3
"""Regenerates the gettext template po/kestrom.pot from every translatable text of the program: the
user-interface resources (through the toolkit's `wxrc -g`) and the code's marked texts (through xgettext),
the numbered string tables included (their entries are marked with wxTRANSLATE).

Usage: extract_strings.py [--output FILE] [--merge]
  --output FILE  write the template there instead of po/kestrom.pot
  --merge        also bring every po/<lang>.po up to date with the new template (msgmerge); new texts
                 arrive untranslated, and the catalogue test fails until they are translated

The output is deterministic (no creation date, locations without line numbers), so the committed template
changes only when a text changes.
"""
import argparse
import pathlib
import subprocess
import sys
import tempfile

TOP = pathlib.Path(__file__).resolve().parent.parent
# The toolkit layers: the only code that shows text to the user. The C-level libraries and kestrom-tool
# speak English to logs and terminals.
CODE_FOLDERS = ["src", "code/wx", "platform/wx", "fs/wx", "dbf/wx", "tools", "vdu", "lua/contrib",
                "emu/arnold/wx/debugger", "emu/arnold/wx/window"]
RESOURCE_FOLDER = "res/xrc"
KEYWORDS = ["_", "wxTRANSLATE", "wxGetTranslation", "wxPLURAL:1,2", "wxTRANSLATE_IN_CONTEXT:1c,2",
            "wxGETTEXT_IN_CONTEXT:1c,2"]
HEADER = """msgid ""
msgstr ""
"Project-Id-Version: Kestrom\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
"""


def code_files():
    files = []
    for folder in CODE_FOLDERS:
        for pattern in ("*.cpp", "*.h"):
            files += (TOP / folder).rglob(pattern)
    return sorted(str(path.relative_to(TOP)) for path in files)


def resource_strings(work):
    """The texts of each XRC file as C++ for xgettext, with the file each came from."""
    generated = {}
    for resource in sorted((TOP / RESOURCE_FOLDER).glob("*.xrc")):
        relative = str(resource.relative_to(TOP))
        output = work / (resource.stem + "_xrc.cpp")
        subprocess.run(["wxrc", "-g", relative, "-o", str(output)], cwd=TOP, check=True)
        generated[str(output)] = relative
    return generated


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=str(TOP / "po" / "kestrom.pot"))
    parser.add_argument("--merge", action="store_true")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        work = pathlib.Path(folder)
        generated = resource_strings(work)
        command = ["xgettext", "--language=C++", "--from-code=UTF-8", "--add-location=file", "--sort-by-file", "--no-wrap",
                   "--omit-header", "--output=-"]
        command += [f"--keyword={keyword}" for keyword in KEYWORDS]
        command += code_files() + list(generated)
        extracted = subprocess.run(command, cwd=TOP, check=True, capture_output=True, text=True).stdout

    lines = []
    for line in extracted.splitlines():
        if line.startswith("#: "):
            # Name the resource, not the temporary file its texts were extracted through.
            line = "#: " + " ".join(generated.get(place, place) for place in line[3:].split())
        lines.append(line)
    pathlib.Path(args.output).write_text(HEADER + "\n" + "\n".join(lines) + "\n", encoding="utf-8")

    if args.merge:
        for catalogue in sorted((TOP / "po").glob("*.po")):
            subprocess.run(["msgmerge", "--quiet", "--update", "--backup=off", "--no-fuzzy-matching",
                            "--add-location=file", "--sort-by-file", "--no-wrap", str(catalogue), args.output], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
