#!/usr/bin/env bash
# Shows a build's progress from the "[step/steps] what" lines that ninja
# prints, each as it comes: on a terminal (first argument 1) one line that
# counts up, otherwise a line at every tenth of the way. Other lines pass in
# silence. Each line is read as it arrives (bash reads a pipe a byte at a
# time), so nothing waits for a block of input to fill.
#
#   cmake --build ... | tools/build_progress.sh [1]
tty=${1:-0}
shown=0
while IFS= read -r line || [ -n "$line" ]; do
  [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\ ?(.*)$ ]] || continue
  step=$((10#${BASH_REMATCH[1]}))
  steps=$((10#${BASH_REMATCH[2]}))
  what=${BASH_REMATCH[3]}
  if [ "$tty" = 1 ]; then
    printf '\r\033[K  [%d/%d] %s' "$step" "$steps" "${what:0:70}"
  elif ((steps > 0)) && ((step * 10 / steps > shown || step == steps)); then
    shown=$((step * 10 / steps))
    printf '  built %d of %d steps\n' "$step" "$steps"
  fi
done
if [ "$tty" = 1 ]; then printf '\r\033[K'; fi
