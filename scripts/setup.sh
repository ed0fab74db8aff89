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
          stockfish fairymax phalanx hoichess gnuchess glaurung toga2 ethereal-chess)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}"
fi
