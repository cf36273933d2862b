#!/usr/bin/env python3
"""Worst ratios over a matrix of benchmark builds, and the targets they meet.

Usage: summarize.py PLATFORM:LABEL=DIR ...
  linux:LABEL=DIR        DIR holds timings.tsv (trovik_bench --data) and
                         memory.txt (trovik_memory's table)
  windows:LABEL=DIR      DIR holds scan.tsv (trovik_scan_host's output) of
  windows-x64:LABEL=DIR  the 32-bit or the 64-bit Trovik.dll
Where DIR holds numbered runs instead (timings.1.tsv, timings.2.tsv, ...;
scan.1.tsv, ...), every figure is the median over them. The first build of
each platform is its default build. Every ratio is Trovik's time (or bytes)
over the other's, so the largest is the worst.
"""

import glob
import statistics
import sys

RATIOS = ("T/limit", "T/umap", "T/map")

# What each target bounds: (source, kind, operation, n, ratio) cells, the
# bound, and whether the ratio must stay below it or may reach it.
LAST_8 = ("GetValue first", "GetValue middle", "GetValue last")
TARGETS = [
    ("GetValue last, 512 int keys, over std::find",
     [("time", "int", "GetValue last", "512", "T/limit")], 0.5, False),
    ("GetType last, 512 int keys, over std::find",
     [("time", "int", "GetType last", "512", "T/limit")], 0.5, False),
    ("GetValue last, 512 keys \"key-NNNNN-x\", over a strcmp loop",
     [("time", "pfx", "GetValue last", "512", "T/limit")], 0.2, False),
    ("n = 8, GetValue of an int key, over unordered_map<int, int>::find",
     [("time", "int", op, "8", "T/umap") for op in LAST_8], 1.0, True),
    ("n = 8, GetValue of a string key, over unordered_map<std::string, int>::find",
     [("time", kind, op, "8", "T/umap") for kind in ("str-int", "pfx") for op in LAST_8],
     1.0, True),
    ("SetValue new + DelKey, n = 512 and 4096, over the limit",
     [("time", kind, "SetValue new + DelKey", n, "T/limit")
      for kind in ("int", "str", "pfx") for n in ("512", "4096")], 1.3, False),
    ("bytes per int entry, n = 512 and 4096, over the minimum",
     [("memory", "int", "", n, "T/min") for n in ("512", "4096")], 1.1, False),
    ("bytes per string entry, n = 512 and 4096, over the minimum",
     [("memory", "str", "", n, "T/min") for n in ("512", "4096")], 1.1, False),
    ("Trovik.dll 32-bit GetValue last, 512 int keys, over the host's loop",
     [("scan", "win32", "GetValue last", "512", "T/loop")], 0.5, False),
    ("Trovik.dll 64-bit GetValue last, 512 int keys, over the host's loop",
     [("scan", "win64", "GetValue last", "512", "T/loop")], 0.5, False),
]

# The scan host's platforms, and the image each measures.
DLLS = {"windows": ("win32", "32-bit"), "windows-x64": ("win64", "64-bit")}


def read_timings(path):
    cells = {}
    with open(path, encoding="utf-8") as rows:
        for line in rows:
            if line.startswith("#"):
                continue
            kind, op, n, *numbers = line.rstrip("\n").split("\t")
            cells[("time", kind, op, n, "ns")] = float(numbers[0])
            for name, value in zip(RATIOS, numbers[4:]):
                cells[("time", kind, op, n, name)] = float(value)
    return cells


def read_memory(path):
    cells = {}
    with open(path, encoding="utf-8") as rows:
        for line in rows:
            words = line.split()
            if len(words) == 14 and words[1].isdigit():
                cells[("memory", words[0], "", words[1], "T/min")] = float(words[12])
    return cells


def read_scan(path, image):
    cells = {}
    with open(path, encoding="utf-8") as rows:
        for line in rows:
            op, n, nanos, _, ratio = line.rstrip("\n").split("\t")
            cells[("scan", image, op, n, "ns")] = float(nanos)
            cells[("scan", image, op, n, "T/loop")] = float(ratio)
    return cells


def runs_of(directory, name):
    """The numbered runs of DIR/name.tsv, else DIR/name.tsv alone."""
    runs = sorted(glob.glob("%s/%s.[0-9]*.tsv" % (directory, name)))
    return runs or ["%s/%s.tsv" % (directory, name)]


def median_cells(paths, read):
    """Each cell's median over the runs."""
    runs = [read(path) for path in paths]
    return {key: statistics.median(run[key] for run in runs if key in run) for key in runs[0]}


def load(arguments):
    """[(platform, label, cells, runs)] in the order given."""
    builds = []
    for argument in arguments:
        platform, rest = argument.split(":", 1)
        label, directory = rest.split("=", 1)
        if platform == "linux":
            paths = runs_of(directory, "timings")
            cells = median_cells(paths, read_timings)
            cells.update(read_memory(directory + "/memory.txt"))
        else:
            paths = runs_of(directory, "scan")
            image = DLLS[platform][0]
            cells = median_cells(paths, lambda path, image=image: read_scan(path, image))
        builds.append((platform, label, cells, len(paths)))
    return builds


def worst(builds, key):
    """The largest value of a cell over the builds that have it, and the first
    build where it is reached ("all" when every build has the same)."""
    found = [(cells[key], label) for _, label, cells, _ in builds if key in cells]
    return worst_of(found)


def worst_of(found):
    if not found:
        return None, ""
    value = max(v for v, _ in found)
    if all(v == value for v, _ in found) and len(found) > 1:
        return value, "all"
    return value, next(label for v, label in found if v == value)


def print_rows(builds):
    first = builds[0][2]
    print("Ratios of each row: the default build's (%s) and the worst over the %d builds"
          % (builds[0][1], len(builds)))
    header = "%-7s %-29s %5s" % ("key", "operation", "n")
    for name in RATIOS:
        header += " | %-7s %7s %-10s" % (name, "worst", "in")
    print(header.rstrip())
    rows = sorted({key[1:4] for key in first if key[0] == "time"},
                  key=lambda row: list(first).index(("time",) + row + (RATIOS[0],)))
    for kind, op, n in rows:
        line = "%-7s %-29s %5s" % (kind, op, n)
        for name in RATIOS:
            key = ("time", kind, op, n, name)
            value, label = worst(builds, key)
            line += " | %7.2f %7.2f %-10s" % (first[key], value, label)
        print(line.rstrip())


def print_cells(builds, source, title):
    first = builds[0][2]
    print(title)
    print("%-7s %-29s %5s %8s %8s  %s" % ("key", "operation", "n", "default", "worst", "in"))
    for key in first:
        if key[0] != source or key[4] == "ns":
            continue
        value, label = worst(builds, key)
        print("%-7s %-29s %5s %8.3f %8.3f  %s"
              % (key[1], key[2] or "bytes held", key[3], first[key], value, label))


# The figures a change of the scan or of a call's fixed work moves, side by
# side for every build, so that a regression at any one level shows: (title,
# cells whose largest is shown). Times in ns and ratios are each the median
# over the runs.
DLL_SIDE_BY_SIDE = [
    ("GetValue last, 512 int", "GetValue last"),
    ("GetType last, 512 int", "GetType last"),
]
SIDE_BY_SIDE = {
    "linux": [
        ("GetValue last, 512 int", [("time", "int", "GetValue last", "512")], "T/limit",
         "std::find"),
        ("GetType last, 512 int", [("time", "int", "GetType last", "512")], "T/limit", "std::find"),
        ("GetValue, 8 int keys", [("time", "int", op, "8") for op in LAST_8], "T/umap",
         "umap find"),
        ("the call alone, GetMax", [("time", "int", "GetMax, the call alone", "8")], "T/umap",
         "umap find"),
    ],
}
for _platform, (_image, _) in DLLS.items():
    SIDE_BY_SIDE[_platform] = [(title, [("scan", _image, op, "512")], "T/loop", "host loop")
                               for title, op in DLL_SIDE_BY_SIDE]


def print_side_by_side(builds, platform, title):
    """One line per build of the platform: each figure's time and ratio; then
    how far apart the builds are, the slowest over the fastest."""
    rows = [b for b in builds if b[0] == platform]
    figures = SIDE_BY_SIDE[platform]
    print(title)
    print("%-22s" % "" + "".join(" | %-22s" % f[0] for f in figures))
    print("%-22s" % "build" + "".join(" | %8s %-13s" % ("ns", "over " + f[3]) for f in figures))
    columns = [[] for _ in figures]
    for _, label, cells, _ in rows:
        line = "%-22s" % label
        for column, (_, keys, ratio, _) in zip(columns, figures):
            present = [key for key in keys if key + ("ns",) in cells]
            if not present:
                line += " | %8s %-13s" % ("-", "")
                continue
            nanos = max(cells[key + ("ns",)] for key in present)
            worst = max(cells[key + (ratio,)] for key in present)
            column.append((nanos, worst))
            line += " | %8.2f %-13.3f" % (nanos, worst)
        print(line.rstrip())
    line = "%-22s" % "slowest / fastest"
    for column in columns:
        if column:
            line += " | %8.2f %-13.2f" % (max(c[0] for c in column) / min(c[0] for c in column),
                                          max(c[1] for c in column) / min(c[1] for c in column))
        else:
            line += " | %8s %-13s" % ("-", "")
    print(line.rstrip())


def print_targets(builds):
    print("%-78s %6s %7s %7s %-18s %s" % ("target", "bound", "default", "worst", "in", "met"))
    for title, keys, bound, strict in TARGETS:
        per_build = []
        for _, label, cells, _ in builds:
            values = [cells[key] for key in keys if key in cells]
            if values:
                per_build.append((max(values), label))
        if not per_build:
            print("%-78s %6.2f  (not measured)" % (title, bound))
            continue
        value, label = worst_of(per_build)
        met = value < bound if strict else value <= bound
        print("%-78s %s%5.2f %7.3f %7.3f %-18s %s"
              % (title, "<" if strict else " ", bound, per_build[0][0], value, label,
                 "yes" if met else "NO"))


def main(arguments):
    builds = load(arguments)
    print("Builds: " + ", ".join(label for _, label, _, _ in builds))
    runs = sorted({count for _, _, _, count in builds})
    print("Runs: %s; each figure is the median over them\n" % "/".join(map(str, runs)))
    platforms = [("linux", "the library")] + [(p, "Trovik.dll " + bits)
                                              for p, (_, bits) in DLLS.items()]
    for platform, name in platforms:
        if any(b[0] == platform for b in builds):
            print_side_by_side(builds, platform, "Each build side by side: " + name)
            print()
    linux = [b for b in builds if b[0] == "linux"]
    if linux:
        print_rows(linux)
        print()
        print_cells(linux, "memory", "Bytes per entry over the design minimum")
        print()
    dlls = []
    for platform, (_, bits) in DLLS.items():
        windows = [b for b in builds if b[0] == platform]
        if windows:
            print_cells(windows, "scan", "Trovik.dll %s under Wine over the host's plain loop, "
                        "default build %s" % (bits, windows[0][1]))
            print()
            dlls += windows
    print_targets(linux + dlls)


if __name__ == "__main__":
    main(sys.argv[1:])
