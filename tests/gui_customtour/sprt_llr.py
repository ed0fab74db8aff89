#!/usr/bin/env python3
"""The log-likelihood ratio of a two-engine event from its PGN, written apart from the
runner's code: games ordered by their Round tag ("R<n>M<m>"), rounds 1-2, 3-4, ... form
the colour-reversed pairs (a pair counts once both games are in the file), pair scores
0, 1/4, 1/2, 3/4, 1 from the first engine's view, every count at least 0.001, and
LLR = N (m1 - m0) (2m - m0 - m1) / (2 v).

usage: sprt_llr.py PGN FIRST_ENGINE ELO0 ELO1 logistic|normalized
"""
import math
import re
import sys


def games(path):
    tags = {}
    for line in open(path, encoding="utf-8"):
        m = re.match(r'\[(\w+) "(.*)"\]', line.strip())
        if m:
            tags[m.group(1)] = m.group(2)
        elif line.strip() and tags:
            if "Result" in tags:
                yield dict(tags)
            tags = {}


def main():
    path, first, elo0, elo1, model = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
    points = {}
    for g in games(path):
        r = int(re.match(r"R(\d+)", g["Round"]).group(1))
        res = g["Result"]
        p = 0.5 if res == "1/2-1/2" else (1.0 if (res == "1-0") == (g["White"] == first) else 0.0)
        points[r] = p
    counts = [0.0] * 5
    for r in sorted(points):
        if r % 2 == 1 and r + 1 in points:
            counts[int(round((points[r] + points[r + 1]) * 2))] += 1
    counts = [max(c, 1e-3) for c in counts]
    n = sum(counts)
    scores = [0, 0.25, 0.5, 0.75, 1]
    mean = sum(c * s for c, s in zip(counts, scores)) / n
    var = sum(c * (s - mean) ** 2 for c, s in zip(counts, scores)) / n
    if model == "logistic":
        m0, m1 = (1 / (1 + 10 ** (-e / 400)) for e in (elo0, elo1))
    else:
        sigma = math.sqrt(2 * var)
        m0, m1 = (0.5 + e * math.log(10) / 800 * sigma for e in (elo0, elo1))
    print("%.3f %d" % (n * (m1 - m0) * (2 * mean - m0 - m1) / (2 * var), int(round(sum(c for c in counts if c >= 1)))))


main()
