#!/usr/bin/env bash
# Builds the programs and runs the game headless on its sample data: the data
# set is made when it is missing or stale, the settings record on a fresh
# machine, then the demo run plays (tools/play_sample.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
dir="$root/build/run"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRA_TESTS=OFF -DKAVRA_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${KAVRA_JOBS:-$(nproc)}" --target Game setup make_sample_data
exec "$root/tools/play_sample.sh" "$dir" "$@"
