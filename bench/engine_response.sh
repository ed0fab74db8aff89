#!/usr/bin/env bash
# How fast the engine answers the commands that must never wait for a search: the
# time from "quit" (or the end of its input) to the program's exit during four kinds
# of endless search, and "ucinewgame" + "isready" with a 1024 MB hash table, fresh and
# after searches have filled part of it.
#
#   bench/engine_response.sh [ENGINE]     (default: the release build's program)
set -euo pipefail
cd "$(dirname "$0")/.."
engine=$(realpath "${1:-build/release/stage/engines/ZEL_26.7/ZEL_26.7}")
python3 - "$engine" <<'PY'
import os, subprocess, sys, time
eng = sys.argv[1]
cwd = os.path.dirname(eng)
fen = "position fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1\n"
print("%-28s %-14s %9s  %s" % ("search", "ended by", "ms", "answer"))
for go in ["go depth 40", "go nodes 1000000000000", "go movetime 20000", "go infinite"]:
    for how in ["quit", "end of input"]:
        p = subprocess.Popen([eng], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        p.stdin.write(fen + go + "\n"); p.stdin.flush()
        time.sleep(0.5)
        t = time.monotonic()
        if how == "quit":
            p.stdin.write("quit\n"); p.stdin.flush()
        p.stdin.close()
        out = p.stdout.read()
        p.wait()
        best = [l for l in out.splitlines() if l.startswith("bestmove")]
        print("%-28s %-14s %9.1f  %s (exit %d)" % (go, how, (time.monotonic() - t) * 1000, best[-1] if best else "-", p.returncode))

p = subprocess.Popen([eng], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
def ask(cmd):
    t = time.monotonic(); p.stdin.write(cmd + "\nisready\n"); p.stdin.flush()
    while p.stdout.readline().strip() != "readyok": pass
    return (time.monotonic() - t) * 1000
def search(ms):
    p.stdin.write(fen + "go movetime %d\n" % ms); p.stdin.flush()
    while not p.stdout.readline().startswith("bestmove"): pass
print("setoption Hash 1024 + isready:            %7.1f ms" % ask("setoption name Hash value 1024"))
print("ucinewgame + isready, fresh table:        %7.1f ms" % ask("ucinewgame"))
search(3000)
print("ucinewgame + isready after a 3 s search:  %7.1f ms" % ask("ucinewgame"))
search(10000)
print("ucinewgame + isready after a 10 s search: %7.1f ms" % ask("ucinewgame"))
p.stdin.write("quit\n"); p.stdin.flush(); p.wait()
PY
