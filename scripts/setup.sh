#!/usr/bin/env bash
# Installs what building and testing need on Debian 12. Safe to run again: it only
# calls apt-get for packages that are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build git libgtest-dev libgmock-dev
          qt6-base-dev qt6-base-dev-tools libgl-dev
          qt6-svg-dev qt6-multimedia-dev qt6-charts-dev
          xvfb xauth fonts-dejavu-core fonts-noto-color-emoji
          python3 python3-pil python3-fonttools
          famfamfam-flag-png
          espeak-ng sox pgn-extract pulseaudio xdg-utils chromium
          desktop-file-utils appstream man-db   # validators of the package's desktop entry, metainfo and manual pages
          libqt6sql6-sqlite)
# libqt6sql6-sqlite: Qt SQL's SQLite driver, which keeps the indexes of game collections
# (Qt SQL itself comes with qt6-base-dev).
# The opponents and test peers. Their packages recommend chess GUIs and adapters, which
# nothing here uses: those are left out.
peers=(stockfish fairymax phalanx hoichess gnuchess glaurung toga2 ethereal-chess)
# zel-tournament's events across machines are shown with these (bench/shards_parallel.sh,
# bench/shards_slurm.sh): GNU parallel, and Slurm with a controller and a node on localhost.
peers+=(parallel slurm-wlm bc)
# scid is the game database that bench/gamedb_bench.sh measures the game database against.
peers+=(scid)
# openbox: a window manager under Xvfb, so that bench/layout_screenshots.sh sees the main
# window with a real frame (fitting to the screen minus the frame, maximising).
peers+=(openbox)
missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_peers < <(missing "${peers[@]}")
if ((${#missing_packages[@]} + ${#missing_peers[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  if ((${#missing_packages[@]})); then
    $sudo apt-get install -y -qq "${missing_packages[@]}"
  fi
  if ((${#missing_peers[@]})); then
    $sudo apt-get install -y -qq --no-install-recommends "${missing_peers[@]}"
  fi
fi
