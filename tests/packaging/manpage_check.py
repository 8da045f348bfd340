#!/usr/bin/env python3
"""The manual page and --help name the same options, and the SYNOPSIS shows every command.

Both sides come from the files: the options from the program's own --help and from the OPTIONS
section of the manual page, the commands from the `command.name = ...;` lines of the command
line's sources (one file per command). A new option or command that one side lacks fails here.

usage: manpage_check.py PROGRAM MANPAGE CLI_SOURCE_DIR
"""
import os
import pathlib
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z-]*)")


def help_options(program):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, check=True).stdout
    options = set()
    for line in out.splitlines():
        # "  -d, --data-dir <DIR>    Folder of ...": the names before the description.
        if re.match(r"^\s+-", line):
            names = re.split(r"\s{2,}", line.strip())[0]
            options |= set(OPTION.findall(re.sub(r"<[^>]*>", "", names)))
    return options


def man_sections(text):
    sections = {}
    name = None
    for line in text.replace("\\-", "-").splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip().strip('"')
            sections[name] = []
        elif name:
            sections[name].append(line)
    return sections


def man_options(lines):
    # The line after each .TP is the item's tag: the option and its value.
    options = set()
    for i, line in enumerate(lines[:-1]):
        if line.startswith(".TP"):
            options |= set(OPTION.findall(re.sub(r"\\f[IRBP]", " ", lines[i + 1])))
    return options


def commands(source_dir):
    names = set()
    for path in sorted(pathlib.Path(source_dir).glob("*.cpp")):
        for statement in re.findall(r"command\.name\s*=([^;]*);", path.read_text(encoding="utf-8")):
            names |= {"--" + n for n in re.findall(r'QStringLiteral\("([a-z-]+)"\)', statement)}
    return names


def main():
    program, manpage, source_dir = sys.argv[1:4]
    sections = man_sections(pathlib.Path(manpage).read_text(encoding="utf-8"))
    failures = []
    from_help = help_options(program)
    from_man = man_options(sections.get("OPTIONS", []))
    if not from_help:
        failures.append("--help lists no option")
    for option in sorted(from_help - from_man):
        failures.append(f"{option}: in --help, not under OPTIONS in the manual page")
    for option in sorted(from_man - from_help):
        failures.append(f"{option}: under OPTIONS in the manual page, not in --help")
    synopsis = set(OPTION.findall(" ".join(sections.get("SYNOPSIS", []))))
    found = commands(source_dir)
    if not found:
        failures.append(f"no command found in {source_dir}")
    for command in sorted(found - synopsis):
        failures.append(f"{command}: a command missing from the SYNOPSIS")
    for command in sorted(found - from_help):
        failures.append(f"{command}: a command missing from --help")
    for failure in failures:
        print(failure)
    print(f"{len(from_help)} options in --help, {len(from_man)} in the manual page, commands: {' '.join(sorted(found))}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
