#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test. KAVRA_SANITIZE=0 builds without the sanitizers. KAVRA_FUZZ=1 also
# builds the fuzz targets of fuzz/ in the same build (build/test-san-fuzz), so
# tools/fuzz.sh can run them without a second compile (KAVRA_FUZZ_BUILD).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
sanitize=${KAVRA_SANITIZE:-1}
fuzz=${KAVRA_FUZZ:-0}
if [ "$sanitize" = 1 ]; then dir="$root/build/test-san"; san=ON; else dir="$root/build/test"; san=OFF; fi
jobs=${KAVRA_JOBS:-$(nproc)}
# The sanitizer build is built from scratch on every CI run, and that compile
# dominates the run: it carries line tables only, the game and the platform
# layer are optimised lightly (the tests spend their time there), and the
# tests' and tools' own code not at all. Unity batches (KAVRA_UNITY=OFF builds
# file by file) read the shared headers once per batch. Benchmarks are built
# by the developer build, not here. clang compiles the tests in about 60% of
# the time g++ takes. The common headers are precompiled (KAVRA_PCH=OFF builds
# without), and the game's libraries are shared objects, so the seventy-odd
# test, tool and fuzz executables link in a fraction of a second each.
if [ "$san" = ON ]; then
  flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DKAVRA_TEST_CODE_FLAGS=-O0)
else
  flags=(-DKAVRA_TEST_CODE_FLAGS=)
fi
if [ "$fuzz" = 1 ]; then
  [ "$san" = ON ] || { echo "test: KAVRA_FUZZ=1 needs the sanitizers" >&2; exit 1; }
  "$root/tools/deps.sh" fuzz
  dir="$root/build/test-san-fuzz"
  flags+=(-DKAVRA_FUZZ=ON)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRA_SANITIZE=$san -DKAVRA_BENCH=${KAVRA_BENCH:-OFF} -DKAVRA_UNITY=${KAVRA_UNITY:-ON} \
  -DKAVRA_PCH=${KAVRA_PCH:-ON} -DKAVRA_SHARED=ON "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
# The window tests draw on a display: without one given in KAVRA_TEST_DISPLAY
# a virtual one is started for the run (Xvfb, which tools/deps.sh installs);
# where none starts, they skip and say so.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${KAVRA_TEST_DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    [ -e "/tmp/.X11-unix/X$n" ] && export KAVRA_TEST_DISPLAY=":$n"
    break
  done
  [ -n "${KAVRA_TEST_DISPLAY:-}" ] || echo "test: Xvfb did not start; the window tests are skipped" >&2
fi
cd "$dir"
ctest --output-on-failure -j "$jobs" "$@"
