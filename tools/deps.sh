#!/usr/bin/env bash
# Installs the build's packages with apt-get, only those that are missing: the
# tool chain, the test libraries, and what the window and sound back ends use
# (SDL2, the OpenGL loader epoxy, OpenAL Soft, libsndfile, zlib for the PNG
# screenshots) with Xvfb, xauth and Mesa's software OpenGL for the window tests.
# "deps.sh fuzz" installs what the fuzz build adds (clang and its libFuzzer
# and sanitizer runtimes); "deps.sh profile" the profiler the benchmarks'
# README uses (valgrind's callgrind).
set -euo pipefail
pkgs=(cmake ninja-build clang libclang-rt-dev g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev ccache lld
      libsdl2-dev libepoxy-dev libopenal-dev libsndfile1-dev zlib1g-dev
      xvfb xauth libgl1-mesa-dri)
if [ "${1:-}" = fuzz ]; then pkgs=(cmake ninja-build ccache clang libclang-rt-dev); fi
if [ "${1:-}" = profile ]; then pkgs=(valgrind); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
