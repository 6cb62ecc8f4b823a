#!/usr/bin/env bash
# Builds the programs and runs the game headless on its sample data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
dir="$root/build/run"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRA_TESTS=OFF -DKAVRA_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${KAVRA_JOBS:-$(nproc)}" --target Game setup
echo "Game and setup are built; the sample data set and the headless run come with the start-up and data work that is still open."
"$dir/Game"
