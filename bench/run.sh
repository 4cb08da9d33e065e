#!/usr/bin/env bash
# The benchmark suite in one command: configure, build, generate the workloads (once), then
# the runner's table, the same table pinned to the first CPU this process may use for small
# and echo, and the micro-benchmarks. Extra arguments go to the CMake configure step,
# e.g. bench/run.sh -DPOLYCALC_BENCH_ROUNDS=3 -DPOLYCALC_BENCH_SCALE=0.1
set -euo pipefail
cd "$(dirname "$0")/.."
# A folder of its own, so that the ordinary build never takes the benchmark's settings; its
# cache is made anew on each run, so that a run has the settings it is given and no others.
build=${POLYCALC_BENCH_BUILD:-build-bench}
rm -f "$build/CMakeCache.txt"
cmake -S . -B "$build" -DPOLYCALC_BENCH=ON "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
cmake --build "$build" --target bench
