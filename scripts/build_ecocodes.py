#!/usr/bin/env python3
"""Builds data/assets/ecocodes/ecocodes.txt, the program's opening names, from the CC0
ECO tables (a.tsv ... e.tsv: eco<TAB>name<TAB>pgn). Each output line is
"{CODE Name} 1. e4 c5 ...". Where several lines have the same moves the first one wins.

Usage: scripts/build_ecocodes.py [SOURCE_DIR] [OUTPUT]
       (defaults: shared/data/eco beside the repository, data/assets/ecocodes/ecocodes.txt)
"""
import os
import sys

repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
def default_source():
    # The shared data folder lies beside the repository (or beside its worktree folder).
    for up in (1, 2):
        candidate = os.path.join(repo, *([".."] * up), "shared", "data", "eco")
        if os.path.isdir(candidate):
            return candidate
    sys.exit("ECO source folder not found; pass it as the first argument")


source = sys.argv[1] if len(sys.argv) > 1 else default_source()
output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(repo, "data", "assets", "ecocodes", "ecocodes.txt")

seen = set()
lines = []
for volume in "abcde":
    with open(os.path.join(source, volume + ".tsv"), encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        if header != ["eco", "name", "pgn"]:
            sys.exit(f"{volume}.tsv: unexpected header {header}")
        for number, row in enumerate(f, 2):
            parts = row.rstrip("\n").split("\t")
            if len(parts) != 3 or not parts[2].strip():
                sys.exit(f"{volume}.tsv:{number}: malformed line")
            eco, name, moves = (p.strip() for p in parts)
            if "{" in name or "}" in name:
                sys.exit(f"{volume}.tsv:{number}: braces in the name")
            key = " ".join(w for w in moves.split() if not w.rstrip(".").isdigit())
            if key in seen:
                continue
            seen.add(key)
            lines.append(f"{{{eco} {name}}} {moves}")

os.makedirs(os.path.dirname(output), exist_ok=True)
with open(output, "w", encoding="utf-8", newline="\n") as f:
    f.write("\n".join(lines) + "\n")
print(f"{len(lines)} openings written to {output}")
