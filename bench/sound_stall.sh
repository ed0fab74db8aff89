#!/usr/bin/env bash
# The longest event-loop stall while sounds play and moves are spoken in a fast game,
# under Xvfb with a private PulseAudio server that has only a null sink (no sound card
# needed). Prints the figures of a quiet baseline run and of the sound+speech run.
#   bench/sound_stall.sh [seconds] [interval-ms]     (default 20 s, a move every 250 ms)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
interval=${2:-250}
build=build/release
tool=$PWD/$build/gui/tools/sound_stall/sound_stall
[ -x "$tool" ] || { echo "build first: cmake --build $build --target sound_stall" >&2; exit 1; }
assets=$PWD/data/assets

runtime=$(mktemp -d)
pulse_pid=
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime PULSE_RUNTIME_PATH=$runtime/pulse PULSE_STATE_PATH=$runtime/state
export PULSE_SERVER=unix:$runtime/pulse/native
if command -v pulseaudio >/dev/null; then
  mkdir -p "$runtime/pulse" "$runtime/state"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --log-target=file:"$runtime/pulse.log" \
    -L "module-null-sink sink_name=zel_null" -L "module-native-protocol-unix socket=$runtime/pulse/native auth-anonymous=1" \
    -L "module-always-sink" &
  pulse_pid=$!
  for _ in $(seq 50); do [ -S "$runtime/pulse/native" ] && break; sleep 0.1; done
  echo "audio: private PulseAudio null sink (pid $pulse_pid)"
else
  echo "audio: no PulseAudio; sounds will report no device"
fi
echo "cpu: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for mode in --quiet --no-speech --no-sound ""; do
  xvfb-run -a "$tool" --seconds "$seconds" --interval-ms "$interval" --assets "$assets" $mode 2>/dev/null
done
echo "goal: stall_max_ms below 50 in the sound+speech run"
