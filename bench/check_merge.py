#!/usr/bin/env python3
"""Checks a merged zel-tournament event against its PGN, apart from the runner's code:
the number of games, every pairing (Round tag) exactly once, and the points of each
engine recomputed from the Result tags equal to the standings the merge printed.

usage: check_merge.py MERGED.pgn MERGE_OUTPUT.txt EXPECTED_GAMES
"""
import re
import sys
from collections import Counter, defaultdict


def main():
    pgn, output, expected = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rounds, points = Counter(), defaultdict(float)
    tags = {}
    for line in open(pgn, encoding="utf-8"):
        m = re.match(r'\[(\w+) "(.*)"\]', line.strip())
        if m:
            tags[m.group(1)] = m.group(2)
            continue
        if tags and line.strip():
            rounds[tags["Round"]] += 1
            r = tags["Result"]
            points[tags["White"]] += {"1-0": 1, "0-1": 0, "1/2-1/2": 0.5}[r]
            points[tags["Black"]] += {"1-0": 0, "0-1": 1, "1/2-1/2": 0.5}[r]
            tags = {}
    games = sum(rounds.values())
    twice = [k for k, n in rounds.items() if n > 1]
    shown = {}
    for line in open(output, encoding="utf-8"):
        f = line.split()
        # "   1 Name    Elo  +/-  Games  Score  Draw  W  L  D  Points"
        if len(f) >= 11 and f[0].isdigit() and re.match(r"^[\d.]+$", f[-1]):
            shown[" ".join(f[1:-9])] = float(f[-1])
    ok = games == expected and not twice and shown == {k: v for k, v in points.items()}
    print("games %d (expected %d), pairings %d, played twice: %s" % (games, expected, len(rounds), twice or "none"))
    for name in sorted(points):
        print("  %-12s PGN %5.1f  standings %5.1f" % (name, points[name], shown.get(name, float("nan"))))
    print("OK" if ok else "MISMATCH")
    sys.exit(0 if ok else 1)


main()
