#!/usr/bin/env bash
# Runs the game in a window and saves what it showed as a PNG: the sample data
# in a program folder (tools/play_sample.sh makes it when stale), Game with
# --window playing an input script, the window's last frame before it closed
# in the PNG file. Without a display it starts Xvfb for the run (Debian's
# xvfb, installed by tools/deps.sh).
#
#   tools/window_shot.sh PROGRAM_FOLDER OUT.png [INPUT_SCRIPT] [GAME OPTIONS...]
#
# The input script defaults to tools/demo_input.txt; --frames N stops after N
# input frames (the logo clips play before the first).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: tools/window_shot.sh PROGRAM_FOLDER OUT.png [INPUT_SCRIPT] [GAME OPTIONS...]" >&2; exit 2; }
prog=$1
out=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
script="$root/tools/demo_input.txt"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift; fi

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
fi
rm -f "$out"
"$root/tools/play_sample.sh" "$prog" --window --input "$script" --screenshot "$out" "$@"
[ -f "$out" ] || { echo "window_shot: no picture was saved" >&2; exit 1; }
echo "window_shot: $out"
