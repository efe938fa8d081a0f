#!/usr/bin/env python3
"""Compare the output of two lumo binaries, mode by mode, on a folder of files.

Usage: python3 bench/same_output.py OLD NEW [DIR ...] [--limit N] [--show N]
(DIR defaults to /usr/lib/x86_64-linux-gnu and /usr/bin)

A refactoring that keeps the output is checked this way: for every regular
file (at most --limit of them, smallest first), both binaries run in every
mode below with the same arguments, and their standard output, standard error
and exit status are compared byte for byte. The differences are counted per
mode, and the first --show of them are printed with the command that shows
them, so a fix that changes output on purpose can be told from a regression.
"""
import argparse
import os
import subprocess
import sys

# Each mode is the arguments placed before the file name. The dump modes read
# at most a window, so a large folder stays quick; the modes that name
# structures read the whole file, as a user's command would.
MODES = [
    ("dump", ["--no-color", "--length", "64KiB"]),
    ("color", ["--color", "--length", "64KiB"]),
    ("uppercase", ["--color", "--uppercase", "--length", "4KiB"]),
    ("raw", ["--raw", "--length", "4KiB"]),
    ("list", ["--list"]),
    ("json", ["--list", "--json"]),
    ("legend", ["--color", "--legend", "--length", "4KiB"]),
    ("annotate", ["--no-color", "--annotate", "--length", "4KiB"]),
    ("section 1", ["--no-color", "--section", "1", "--length", "1KiB"]),
    ("tail", ["--color", "--skip", "-4KiB"]),
]


def files_under(folders, limit):
    found = []
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(root, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    found.append((os.path.getsize(path), path))
    found.sort()
    return [path for _, path in found[:limit]]


def run(binary, args, path):
    done = subprocess.run([binary, *args, path], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=300, check=False)
    return done.returncode, done.stdout, done.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("folders", nargs="*")
    parser.add_argument("--limit", type=int, default=400)
    parser.add_argument("--show", type=int, default=10)
    options = parser.parse_args()
    folders = options.folders or ["/usr/lib/x86_64-linux-gnu", "/usr/bin"]
    paths = files_under(folders, options.limit)

    differing = {name: 0 for name, _ in MODES}
    shown = 0
    for path in paths:
        for name, args in MODES:
            if run(options.old, args, path) == run(options.new, args, path):
                continue
            differing[name] += 1
            if shown < options.show:
                shown += 1
                print(f"differs: {name}: lumo {' '.join(args)} {path}")

    print(f"{len(paths)} files, {len(MODES)} modes each")
    for name, count in differing.items():
        print(f"  {name:<10} {count} differ")
    return 1 if any(differing.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
