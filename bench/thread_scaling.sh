#!/usr/bin/env bash
# Two-thread scaling of the engine's bench beside Debian's stockfish in the same run
# (taken in alternation, RUNS rounds, median): nodes per second of wall-clock time
# with one and with two threads and their ratio, and the nodes per second of
# processor time (user + system) per thread with two threads against one, which a
# busy machine disturbs much less (1.00 is perfect scaling per thread; what is lost
# is what the threads cost each other: shared memory, cache lines, duplicated work).
#
#   bench/thread_scaling.sh [ENGINE ...]
#
# ENGINE: program files to measure (default: the release build's program). Environment:
# RUNS (default 3), MS (milliseconds per bench position, default 1000), STOCKFISH
# (default /usr/games/stockfish).
set -euo pipefail
cd "$(dirname "$0")/.."
engines=("$@")
[ ${#engines[@]} -gt 0 ] || engines=(build/release/stage/engines/ZEL_26.7/ZEL_26.7)
python3 - "${RUNS:-3}" "${MS:-1000}" "${STOCKFISH:-/usr/games/stockfish}" "${engines[@]}" <<'PY'
import os, re, resource, statistics, subprocess, sys, time
runs, ms, stockfish, engines = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4:]

def run(cmd, cwd, pattern):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    out = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    nodes = int(re.search(pattern, out).group(1))
    return nodes, wall, cpu

def measure(prog, threads):
    if prog == "stockfish":
        # Its 47 bench positions at a quarter of the time each: about the same total.
        n, w, c = run([stockfish, "bench", "64", str(threads), str(ms // 4), "default", "movetime"], None,
                      r"Nodes searched\s*:\s*(\d+)")
    else:
        n, w, c = run(["./" + os.path.basename(prog), "bench", "64", str(threads), str(ms), "default", "time"],
                      os.path.dirname(os.path.abspath(prog)), r"Nodes evaluated\s*:\s*(\d+)")
    return n / w, n / c

progs = engines + ["stockfish"]
figures = {(p, t): [] for p in progs for t in (1, 2)}
for _ in range(runs):
    for t in (1, 2):
        for p in progs:
            figures[(p, t)].append(measure(p, t))

print("%-44s %12s %12s %9s %16s" % ("program", "nps 1 thread", "nps 2", "speed-up", "cpu nps 2 vs 1"))
for p in progs:
    w1 = statistics.median(f[0] for f in figures[(p, 1)]); w2 = statistics.median(f[0] for f in figures[(p, 2)])
    c1 = statistics.median(f[1] for f in figures[(p, 1)]); c2 = statistics.median(f[1] for f in figures[(p, 2)])
    print("%-44s %12.0f %12.0f %8.2fx %16.2f" % (p, w1, w2, w2 / w1, c2 / c1))
PY
