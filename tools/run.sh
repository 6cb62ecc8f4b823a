#!/usr/bin/env bash
# Builds the programs and runs the game headless on its sample data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
dir="$root/build/run"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRA_TESTS=OFF -DKAVRA_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${KAVRA_JOBS:-$(nproc)}" --target Game setup
# A fresh machine has no settings record yet: let setup store its defaults.
if [ ! -f "$dir/registry/Software/Varlowen Kelmtides/Kavra/VX3D_setup" ]; then
  "$dir/setup" --scripted save
fi
echo "Game and setup are built and the settings record is stored; the sample data set and the headless game run come with the start-up and data work that is still open."
"$dir/Game" --headless "$@"
