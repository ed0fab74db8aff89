#!/usr/bin/env bash
# Sets up, builds and starts the program from its staged runtime tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
stage=build/release/stage
if [ -x "$stage/ZEL_Tavrel_Chess" ]; then
  scripts/desktop/install_desktop_entry.sh "$stage" >/dev/null || echo "desktop entry not installed" >&2
  exec "$stage/ZEL_Tavrel_Chess" "$@"
fi
cd "$stage/engines/ZEL_26.7"
exec ./ZEL_26.7 "$@"
