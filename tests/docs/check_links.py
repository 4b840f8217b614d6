#!/usr/bin/env python3
"""Every relative link of the given Markdown files resolves: the file it names exists, and an
anchor (#x) names a heading of the file it points into, as GitHub turns headings into anchors.

Usage: tests/docs/check_links.py FILE.md...   (prints each broken link; status 1 when there is any)
"""

import re
import sys
from pathlib import Path

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$")


def anchor(title):
    """GitHub's anchor of a heading: lower case, punctuation dropped, blanks to hyphens."""
    text = re.sub(r"`|\*\*|__", "", title).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose(path):
    """The numbered lines of a Markdown file outside its fenced code blocks."""
    inside = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.lstrip().startswith("```"):
            inside = not inside
            continue
        if not inside:
            yield number, line


def anchors(path, cache={}):
    if path not in cache:
        seen, names = {}, set()
        for _, line in prose(path):
            match = HEADING.match(line)
            if not match or line.startswith("    "):
                continue
            name = anchor(match.group(2))
            count = seen.get(name, 0)
            seen[name] = count + 1
            names.add(name if count == 0 else f"{name}-{count}")
        cache[path] = names
    return cache[path]


def broken_links(path):
    for number, line in prose(path):
        if line.startswith("    "):
            continue  # an indented code block
        for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # http:, https:, mailto: and the like
            name, _, fragment = target.partition("#")
            where = (path.parent / name).resolve() if name else path.resolve()
            if not where.exists():
                yield f"{path}:{number}: {target}: no file {where}"
            elif fragment and where.suffix == ".md" and fragment not in anchors(where):
                yield f"{path}:{number}: {target}: no heading #{fragment} in {where.name}"


def main(files):
    if not files:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    faults, bad_files = 0, 0
    for file in files:
        found = list(broken_links(Path(file)))
        for fault in found:
            print(fault)
        faults += len(found)
        bad_files += bool(found)
    print(f"{faults} broken links in {bad_files} file{'' if bad_files == 1 else 's'} "
          f"({len(files)} read)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
