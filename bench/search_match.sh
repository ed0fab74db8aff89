#!/usr/bin/env bash
# Real games against Debian's peer engines with the independent match runner:
# legality, crashes and time forfeits are refereed by the runner, which prints the
# score and the Elo difference with its 95% error bar.
# Usage: bench/search_match.sh PEER [GAMES, default 60] [TC, default 10+0.1] [CONCURRENCY, default 1]
#   PEER: glaurung | toga2 | ethereal-chess | all
# The match runner is taken from ../shared/tools/match (or $ZEL_MATCH_TOOL).
# Results go to build/match/<peer>.pgn and .json.
# STAGE: the engine's folder (program and personalities) to play with, default the
# release build's; point it at a copy to rebuild while a match runs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
peer=${1:?peer engine: glaurung, toga2, ethereal-chess or all}
games=${2:-60}
tc=${3:-10+0.1}
concurrency=${4:-1}
tool_src=${ZEL_MATCH_TOOL:-$root/../shared/tools/match}
[ -d "$tool_src" ] || tool_src=/work/shared/tools/match

if [ "$peer" = all ]; then
  for p in glaurung toga2 ethereal-chess; do "$0" "$p" "$games" "$tc" "$concurrency"; done
  exit 0
fi
case "$peer" in glaurung|toga2|ethereal-chess) ;; *) echo "unknown peer: $peer" >&2; exit 2 ;; esac

# The peer comes from Debian's package of the same name.
if [ ! -x "/usr/games/$peer" ] && ! command -v "$peer" >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends "$peer" >/dev/null
fi
peer_cmd=$(command -v "$peer" || echo "/usr/games/$peer")

# The runner is copied once to a writable place and its pinned dependencies installed.
tool=$root/build/match/tool
if [ ! -d "$tool/node_modules" ]; then
  mkdir -p "$tool"
  cp -r "$tool_src"/. "$tool"/
  (cd "$tool" && npm ci --silent >/dev/null)
fi

stage=${STAGE:-$root/build/release/stage/engines/ZEL_26.7}
if [ -z "${STAGE:-}" ] && [ ! -x "$stage/ZEL_26.7" ]; then
  cmake --preset release -DBUILD_GUI=OFF >/dev/null
  cmake --build build/release -j2 --target zel_engine >/dev/null
fi
out=$root/build/match
mkdir -p "$out"

node "$tool/match.js" \
  -engine name=ZEL cmd="$stage/ZEL_26.7" dir="$stage" option.Threads=1 \
  -engine name="$peer" cmd="$peer_cmd" option.Threads=1 option.OwnBook=false option.Ponder=false \
  -each option.Hash=32 \
  -tc "$tc" -games "$games" -concurrency "$concurrency" -openings "$root/bench/search_openings.epd" \
  -pgnout "$out/$peer.pgn" -json "$out/$peer.json" -event "ZEL search vs $peer"
