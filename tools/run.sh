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

tty=0
[ -t 1 ] && tty=1
if ! { cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRA_TESTS=OFF -DKAVRA_BENCH=OFF &&
       cmake --build "$dir" -j "${KAVRA_JOBS:-$(nproc)}" --target Game setup make_sample_data; } 2>&1 |
     tee "$dir/build.log" | "$root/tools/build_progress.sh" "$tty"; then
  tail -n 40 "$dir/build.log" >&2
  echo "run: the build failed (build/run/build.log)" >&2
  exit 1
fi
echo "built"
exec "$root/tools/play_sample.sh" "$dir" "$@"
