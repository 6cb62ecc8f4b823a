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
display_file=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$display_file" ] && rm -f "$display_file" || true
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display itself and writes its number once it is ready:
  # two copies of this script started together never share one server.
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "window_shot: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
fi
rm -f "$out"
"$root/tools/play_sample.sh" "$prog" --window --input "$script" --screenshot "$out" "$@"
[ -f "$out" ] || { echo "window_shot: no picture was saved" >&2; exit 1; }
echo "window_shot: $out"
