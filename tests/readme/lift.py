#!/usr/bin/env python3
"""Lifts the README's examples into cram tests, one file per section.

Every fenced block of the README is one of:
  ```sh       commands that must succeed; their output is not compared
  ```console  "$ " commands ("> " continues one) and the output they must print
  ```python   a doctest session (">>>") or a script that must run silently,
              both with Debian's /usr/bin/python3, which the module is built for
  ```text     not a command: a file's content, a synopsis, an output format
and a block preceded by the line "<!-- not run here: REASON -->" is skipped.
Indented code blocks and fences of any other kind are refused, so that no
example is left untested by mistake.

The blocks of one "## " section run in order in one scratch directory, so a
later block may use what an earlier one made.

  lift.py README.md OUT_DIR    writes OUT_DIR/NN-section.t and the Python files
"""

import re
import sys
from pathlib import Path

RUN_KINDS = {"sh", "console", "python"}
DATA_KINDS = {"text"}
SKIP_MARK = re.compile(r"^<!-- not run here: (.+\S) -->$")
FENCE = re.compile(r"^```(\S*)\s*$")
PYTHON = "/usr/bin/python3"


class Block:
    def __init__(self, kind, lines, line_number, section, skipped):
        self.kind = kind
        self.lines = lines
        self.line_number = line_number
        self.section = section
        self.skipped = skipped


def read_blocks(text):
    """The README's fenced blocks, and the problems found on the way."""
    blocks, problems = [], []
    lines = text.split("\n")
    section = "top"
    i = 0
    in_list = False
    while i < len(lines):
        line = lines[i]
        if line.startswith("## "):
            section = line[3:].strip()
        fence = FENCE.match(line)
        if fence:
            kind = fence.group(1)
            start = i
            i += 1
            body = []
            while i < len(lines) and lines[i] != "```":
                body.append(lines[i])
                i += 1
            if i == len(lines):
                problems.append(f"line {start + 1}: a fence that is never closed")
                break
            skipped = start > 0 and SKIP_MARK.match(lines[start - 1]) is not None
            if kind not in RUN_KINDS | DATA_KINDS:
                problems.append(
                    f"line {start + 1}: a block of kind '{kind}': use sh, console, python or text"
                )
            elif kind in DATA_KINDS and skipped:
                problems.append(f"line {start + 1}: a text block is never run: drop the mark")
            blocks.append(Block(kind, body, start + 1, section, skipped))
        else:
            # An indented code block: four spaces after a blank line, outside a list.
            if line.strip() == "":
                pass
            elif re.match(r"^\s*([-*]|\d+\.) ", line):
                in_list = True
            elif not line.startswith(" "):
                in_list = False
            if (
                line.startswith("    ")
                and line.strip()
                and i > 0
                and lines[i - 1].strip() == ""
                and not in_list
            ):
                problems.append(f"line {i + 1}: an indented code block: fence it with its kind")
        i += 1
    return blocks, problems


def logical_commands(lines):
    """Lines joined where one ends with a backslash or opens a here-document."""
    commands, current, heredoc_end = [], [], None
    for line in lines:
        current.append(line)
        if heredoc_end is not None:
            if line.strip() == heredoc_end:
                heredoc_end = None
            else:
                continue
        else:
            opened = re.search(r"<<-?\s*['\"]?(\w+)['\"]?", line)
            if opened:
                heredoc_end = opened.group(1)
                continue
        if line.endswith("\\"):
            continue
        commands.append(current)
        current = []
    if current:
        commands.append(current)
    return commands


def cram_command(command_lines):
    return ["  $ " + command_lines[0]] + ["  > " + line for line in command_lines[1:]]


def lift_sh(block):
    """Each command runs in the test's shell (a cd or an export carries on);
    its output is shown only when it fails, with its exit status."""
    out = []
    for command in logical_commands(block.lines):
        if not "".join(command).strip() or command[0].lstrip().startswith("#"):
            continue
        wrapped = ["{ " + command[0]] + command[1:]
        wrapped.append(
            '} >"$CRAMTMP/output" 2>&1 || { s=$?; cat "$CRAMTMP/output"; echo "exit status $s"; }'
        )
        out += cram_command(wrapped)
    return out


def lift_console(block):
    out = []
    for line in block.lines:
        if line.startswith("$ "):
            out.append("  " + line)
        elif line.startswith("> ") and out and out[-1].startswith(("  $ ", "  > ")):
            out.append("  " + line)
        else:
            out.append("  " + line if line else "  ")
    return out


def lift_python(block, out_dir, name):
    if any(line.startswith(">>>") for line in block.lines):
        path = out_dir / f"{name}.txt"
        path.write_text("\n".join(block.lines) + "\n")
        return [f'  $ {PYTHON} -m doctest -o ELLIPSIS -o NORMALIZE_WHITESPACE "$TESTDIR/{path.name}"']
    path = out_dir / f"{name}.py"
    path.write_text("\n".join(block.lines) + "\n")
    return [f'  $ {PYTHON} "$TESTDIR/{path.name}"']


def section_file_name(index, section):
    slug = re.sub(r"[^a-z0-9]+", "-", section.lower()).strip("-")
    return f"{index:02d}-{slug}"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: lift.py README.md OUT_DIR")
    readme, out_dir = Path(sys.argv[1]), Path(sys.argv[2])
    blocks, problems = read_blocks(readme.read_text())
    if problems:
        for problem in problems:
            print(f"{readme}: {problem}", file=sys.stderr)
        sys.exit(1)
    out_dir.mkdir(parents=True, exist_ok=True)
    sections = []
    for block in blocks:
        if not sections or sections[-1][0] != block.section:
            sections.append((block.section, []))
        sections[-1][1].append(block)
    run, skipped = 0, 0
    for index, (section, section_blocks) in enumerate(sections, 1):
        name = section_file_name(index, section)
        lines = []
        for number, block in enumerate(section_blocks, 1):
            if block.kind in DATA_KINDS:
                continue
            if block.skipped:
                skipped += 1
                continue
            run += 1
            lines.append(f"README.md line {block.line_number}:")
            lines.append("")
            if block.kind == "sh":
                lines += lift_sh(block)
            elif block.kind == "console":
                lines += lift_console(block)
            else:
                lines += lift_python(block, out_dir, f"{name}-{number}")
            lines.append("")
        if any(line.startswith("  $ ") for line in lines):
            (out_dir / f"{name}.t").write_text("\n".join(lines) + "\n")
    print(f"{readme}: {run} blocks to run, {skipped} marked not run here")


if __name__ == "__main__":
    main()
