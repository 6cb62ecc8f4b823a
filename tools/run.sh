#!/usr/bin/env bash
# Builds the programs and runs the game headless on its sample data: the data
# set is made when it is missing or stale, the settings record on a fresh
# machine, then the demo run plays (tools/play_sample.sh) and its log is
# printed. Options go to Game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
dir="$root/build/run"
mkdir -p "$dir"
echo "building Game, setup and make_sample_data in $dir (the whole output goes to build.log)"

# The build's own progress: on a terminal one line that counts up, otherwise
# a line at every tenth of the way.
progress() {
  awk -v tty="$1" '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), n, "/")
      step = n[1] + 0; steps = n[2] + 0
      if (tty) {
        printf "\r\033[K  [%d/%d] %s", step, steps, substr($0, RLENGTH + 2, 70)
      } else if (steps > 0 && (int(step * 10 / steps) > shown || step == steps)) {
        shown = int(step * 10 / steps)
        printf "  built %d of %d steps\n", step, steps
      }
      fflush()
    }
    END { if (tty) printf "\r\033[K" }'
}
tty=0
[ -t 1 ] && tty=1
if ! { cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRA_TESTS=OFF -DKAVRA_BENCH=OFF &&
       cmake --build "$dir" -j "${KAVRA_JOBS:-$(nproc)}" --target Game setup make_sample_data; } 2>&1 |
     tee "$dir/build.log" | progress "$tty"; then
  tail -n 40 "$dir/build.log" >&2
  echo "run: the build failed (build/run/build.log)" >&2
  exit 1
fi
echo "built"
exec "$root/tools/play_sample.sh" "$dir" "$@"
