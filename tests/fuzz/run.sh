#!/usr/bin/env bash
# A bounded fuzz run of the calculator: builds the run checker with AFL++ instrumentation,
# AddressSanitizer and UBSan, seeds it with the hand-made seeds and the inputs of the
# end-to-end case tables, fuzzes for a fixed time and fails if any crash or hang was found.
#
#   tests/fuzz/run.sh [--seconds N] [--jobs N] [--out DIR] [--build DIR]
#
# --jobs N runs one main fuzzer and N-1 secondaries sharing the findings directory --out. A
# rerun with the same --out resumes from the corpus found so far. A long campaign takes a
# --build directory of its own, so that other runs cannot rebuild its binary under it.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here=$top/tests/fuzz

seconds=120
jobs=1
build=$top/build-afl
out=
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --build) build=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--jobs N] [--out DIR] [--build DIR]" >&2; exit 2 ;;
  esac
done
[ -n "$out" ] || out=$build/findings

install_afl() {
  command -v afl-clang-fast++ >/dev/null && return
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q afl++
}

build_target() {
  local flags="-O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  mkdir -p "$build"
  if ! { cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=None \
           -DCMAKE_CXX_COMPILER=afl-clang-fast++ -DCMAKE_CXX_FLAGS="$flags" &&
         cmake --build "$build" --target polycalc_check polycalc_run_cases -j "$(nproc)"; } >"$build/build.log" 2>&1; then
    tail -n 30 "$build/build.log" >&2
    exit 1
  fi
}

# Each case's input, as the case runner writes it, becomes a seed; large ones are left out, they
# slow every fuzzing round.
seeds_from_cases() {
  "$build/tests/e2e/polycalc_run_cases" --write-inputs="$1" "$top"/tests/e2e/cases/*.cases
  find "$1" -type f -size +4k -delete
}

make_corpus() {
  local dir=$build/seeds
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$here"/seeds/* "$dir"/
  # A name and a literal across the end of the scanner's first 64 KiB read.
  { printf '%65530s' ''; printf 'abcdefghij := <1.5, -2>\nabcdefghij\n'; } >"$dir/block-boundary"
  seeds_from_cases "$dir"
  echo "$dir"
}

fuzz() {
  local seeds=$1 i role
  mkdir -p "$out"
  export AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
  export AFL_AUTORESUME=1
  export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
  local pids=()
  for ((i = 0; i < jobs; i++)); do
    if [ "$i" -eq 0 ]; then role="-M main"; else role="-S sec$i"; fi
    # shellcheck disable=SC2086
    afl-fuzz $role -i "$seeds" -o "$out" -x "$here/polycalc.dict" -m none -t 2000 -V "$seconds" \
      -- "$build/tests/fuzz/polycalc_check" </dev/null >"$out/${role#-? }.log" 2>&1 &
    pids+=($!)
  done
  local failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  if [ "$failed" -ne 0 ]; then
    echo "afl-fuzz failed; its log:" >&2
    tail -n 30 "$out"/main.log >&2
    exit 1
  fi
}

stat_sum() {
  awk -v key="$1" '$1 == key { sum += $3 } END { print sum + 0 }' "$out"/*/fuzzer_stats
}

# Every fuzzer imports the others' finds, so the largest queue is the corpus of the run.
stat_max() {
  awk -v key="$1" '$1 == key && $3 > max { max = $3 } END { print max + 0 }' "$out"/*/fuzzer_stats
}

report() {
  echo "fuzz: $jobs fuzzer(s), ${seconds}s: executions $(stat_sum execs_done)," \
    "corpus $(stat_max corpus_count), crashes $(stat_sum saved_crashes), hangs $(stat_sum saved_hangs)"
  local found=0 f
  for f in "$out"/*/crashes/id:* "$out"/*/hangs/id:*; do
    [ -f "$f" ] || continue
    found=1
    echo "found: $f"
    od -An -c -v "$f" | head -n 20
  done
  return "$found"
}

install_afl
build_target
fuzz "$(make_corpus)"
report
