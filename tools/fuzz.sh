#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs them.
#
#   tools/fuzz.sh [SECONDS [TARGET...]]
#
# SECONDS per target (default 10); TARGET names such as "profile" or
# "fuzz_profile" (default: every target). Each target starts from its seeds
# (written from the sample data by make_fuzz_seeds into build/fuzz/seeds/),
# the inputs that once broke it (fuzz/corpus/<target>/) and what earlier runs
# found (build/fuzz/corpus/<target>/), with the dictionary fuzz/<target>.dict.
# A crash, a sanitizer report or an input that takes longer than one second
# fails the run; the input is left in build/fuzz/artifacts/. KAVRA_JOBS targets
# run side by side (default 1). KAVRA_PCH=OFF builds without precompiled
# headers.
# KAVRA_FUZZ_BUILD names a build that already holds the targets (the one
# "KAVRA_FUZZ=1 tools/test.sh" makes, as CI does): it is used as it stands.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" fuzz
seconds=${1:-10}
[ $# -gt 0 ] && shift
dir=${KAVRA_FUZZ_BUILD:-"$root/build/fuzz"}
dir=$(mkdir -p "$dir" && cd "$dir" && pwd)
jobs=${KAVRA_JOBS:-1}

echo "fuzz: building in $dir (output in build.log)"
configure=(CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
           -DKAVRA_FUZZ=ON -DKAVRA_TESTS=OFF -DKAVRA_BENCH=OFF -DKAVRA_TEST_CODE_FLAGS=-O0
           -DKAVRA_PCH="${KAVRA_PCH:-ON}" -DKAVRA_SHARED=ON
           -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
[ -n "${KAVRA_FUZZ_BUILD:-}" ] && configure=(true)
if ! { env "${configure[@]}" &&
       cmake --build "$dir" -j "${KAVRA_BUILD_JOBS:-$(nproc)}" --target fuzz_all; } >"$dir/build.log" 2>&1; then
  tail -n 40 "$dir/build.log" >&2
  echo "fuzz: the build failed (build/fuzz/build.log)" >&2
  exit 1
fi

# Seeds from the sample data, made again whenever the tools were rebuilt.
if [ ! -f "$dir/seeds/.done" ] || [ "$dir/make_fuzz_seeds" -nt "$dir/seeds/.done" ] ||
   [ "$dir/make_sample_data" -nt "$dir/seeds/.done" ] ||
   [ -n "$(find "$root/tools/sample_data" -newer "$dir/seeds/.done" -print -quit)" ]; then
  rm -rf "$dir/sample" "$dir/seeds"
  mkdir -p "$dir/sample"
  "$dir/make_sample_data" "$root/tools/sample_data" "$dir/sample" >/dev/null
  "$dir/make_fuzz_seeds" "$root" "$dir/sample" "$dir/seeds"
  touch "$dir/seeds/.done"
fi

targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("${t#fuzz_}"); done
else
  for src in "$root"/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

run_one() {
  local t=$1 bin="$dir/fuzz_$1"
  if [ ! -x "$bin" ]; then
    echo "fuzz: no target $t" >&2
    return 1
  fi
  local corpus="$dir/corpus/$t" log="$dir/logs/$t.log"
  mkdir -p "$corpus" "$dir/artifacts" "$dir/logs" "$dir/seeds/$t" "$root/fuzz/corpus/$t"
  local dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$bin" "$corpus" "$dir/seeds/$t" "$root/fuzz/corpus/$t" "${dict[@]}" \
       -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$dir/artifacts/$t-" >"$log" 2>&1; then
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz: $t: ${runs:-?} runs, ${cov:-cov: ?}, no finding"
  else
    echo "fuzz: $t: FAILED ($dir/logs/$t.log, input in $dir/artifacts/)" >&2
    grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -n 5 >&2 || true
    return 1
  fi
}
export -f run_one
export dir root seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} && status=0 || status=1
if [ $status -ne 0 ]; then
  echo "fuzz: a target found a fault" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} passed, 0 failed"
