#!/usr/bin/env python3
"""Prints which folder of src/ includes headers of which other folder, with counts, and exits non-zero
when an include runs upward or sideways, or runs backward inside a folder.

The folders are floors, and a folder uses only floors below its own:

    plugin          the processor that wires the others
    editor
    presets update  (neither includes the other)
    core            parameters, state helpers
    dsp platform    (neither includes the other)

Every folder of src/ needs a floor here: one that has none fails the check until it is given one. The
build enforces the floors (each is a library that sees only the floors below it); what it cannot see is
the order inside a folder: there a class (its .h and .cpp) must not use, even through others, a class
that uses it. Each include that closes such a circle is reported as BACKWARD.

    scripts/show-layer-includes.py [SOURCE_ROOT]     (default: the checkout's src/)
"""
import collections
import pathlib
import re
import sys

FLOORS = [("dsp", "platform"), ("core",), ("presets", "update"), ("editor",), ("plugin",)]
FLOOR_OF = {folder: level for level, folders in enumerate(FLOORS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]', re.MULTILINE)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".mm"}


def included_folder(root, including_file, name):
    """The folder of src/ whose header an include names, or None for headers from outside src/."""
    first = name.split("/", 1)[0]
    if "/" in name and (root / first).is_dir():
        return first
    if "/" not in name and (including_file.parent / name).is_file():
        return including_file.parent.relative_to(root).parts[0]
    return None


def verdict(source, target):
    if source == "backward":
        return "BACKWARD"
    if source == target:
        return "same folder"
    if source not in FLOOR_OF or target not in FLOOR_OF:
        return "NO FLOOR"
    if FLOOR_OF[target] < FLOOR_OF[source]:
        return "down"
    return "SIDEWAYS" if FLOOR_OF[target] == FLOOR_OF[source] else "UPWARD"


def unit_of(path):
    """A class's file pair is one unit: src/core/ParameterText.{h,cpp} -> core/ParameterText."""
    return path.parent.name + "/" + path.stem


def includes_in_circles(uses):
    """The includes between units of one folder that lie on a circle: a unit that uses, directly or
    through others, a unit that uses it. uses maps a unit to {used unit: [include lines]}."""
    def reaches(start, goal):
        seen, pending = set(), [start]
        while pending:
            unit = pending.pop()
            if unit == goal:
                return True
            if unit not in seen:
                seen.add(unit)
                pending.extend(uses.get(unit, {}))
        return False

    return [line
            for unit, used_units in sorted(uses.items())
            for used, lines in sorted(used_units.items())
            if reaches(used, unit)
            for line in lines]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src")
    counts = collections.Counter()
    wrong = collections.defaultdict(list)
    uses = collections.defaultdict(lambda: collections.defaultdict(list))

    for path in sorted(p for p in root.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file()):
        source = path.relative_to(root).parts[0]
        if len(path.relative_to(root).parts) < 2:
            continue  # a file directly in src/ belongs to no folder
        for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = included_folder(root, path, name)
            if target is None:
                continue
            counts[source, target] += 1
            used = unit_of(root / name) if "/" in name else unit_of(path.parent / name)
            if target == source and used != unit_of(path):
                uses[unit_of(path)][used].append(f"{path.relative_to(root)} includes {name}")
            if verdict(source, target) not in ("same folder", "down"):
                wrong[source, target].append(f"{path.relative_to(root)} includes {name}")

    print("Floors of src/, lowest first: " + " < ".join("/".join(folders) for folders in FLOORS))
    print("Includes from folder to folder (count):")
    for (source, target), count in sorted(counts.items(), key=lambda item: (FLOOR_OF.get(item[0][0], 99), item[0])):
        print(f"  {source:<9} -> {target:<9} {count:>4}   {verdict(source, target)}")

    for line in includes_in_circles(uses):
        wrong["backward", "backward"].append(line)

    for folder in sorted(p.name for p in root.iterdir() if p.is_dir() and p.name not in FLOOR_OF):
        wrong[folder, folder].append(f"src/{folder} has no floor in {pathlib.Path(__file__).name}")

    if not wrong:
        print("No include runs upward, sideways or backward.")
        return 0

    sys.stdout.flush()
    print("Includes against the floors:", file=sys.stderr)
    for (source, target), lines in sorted(wrong.items()):
        for line in lines:
            print(f"  {verdict(source, target)}: {line}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
