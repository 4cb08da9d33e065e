#!/usr/bin/env bash
# Mutation testing: small faults are put into src/ one at a time, each is built and the
# default suite run against it. A fault that no test notices (a survivor) points at behaviour
# that the tests leave unchecked. See tests/mutation/README.md.
#
#   tests/mutation/run.sh [--count N] [--jobs N] [--seed N] [--operators OP,OP] [--only ID,ID]
#                         [--out DIR] [--timeout SECONDS] [--compare RESULTS.tsv]
#
# Not part of CI and not a test: its figures count mutants.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
mutants=$here/mutants.py

count=60
seed=1
jobs=
operators=
only=
selected=  # set by --only, even to no ids: then the run is of those ids alone
out=$top/build-mutation
limit=
compare=

usage() {
  sed -n '6,7p' "$0" | sed 's/^# *//' >&2
  exit 2
}

while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --count) count=$2 ;;
    --jobs) jobs=$2 ;;
    --seed) seed=$2 ;;
    --operators) operators=$2 ;;
    --only) only=$2 selected=1 ;;
    --out) out=$2 ;;
    --timeout) limit=$2 ;;
    --compare) compare=$(realpath "$2") ;;
    *) usage ;;
  esac
  shift 2
done

cores=$(nproc)
[ -n "$jobs" ] || jobs=$((cores / 2 > 0 ? cores / 2 : 1))
mkdir -p "$out"
out=$(cd "$out" && pwd)
# The tests that are not registered by default stay out even where a build has them.
excluded_labels='^(long|valgrind|scale)$'

now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((t / 1000))
}
seconds_of() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

# --- the mutants ---------------------------------------------------------------------------
# One snapshot of the tree: the mutants are made from it and every worker copies it, so that
# edits made to src/ while the run goes on cannot leave a worker with other lines.
exclude=()
out_rel=$(realpath --relative-to="$top" "$out")
[[ $out_rel == ..* ]] || exclude=(--exclude "$out_rel")
python3 "$mutants" sync --git --src "$top" --dst "$out/snapshot" "${exclude[@]}"

if [ -n "$selected" ]; then
  python3 "$mutants" select --src "$out/snapshot" --only "$only" >"$out/mutants.tsv"
else
  python3 "$mutants" generate --src "$out/snapshot" --count "$count" --seed "$seed" \
    ${operators:+--operators "$operators"} >"$out/mutants.tsv"
fi

declare -A place
ids=()
while IFS=$'\t' read -r id _ file line _; do
  ids+=("$id")
  place[$id]="${file##*/}:$line"
done < <(tail -n +2 "$out/mutants.tsv")
total=${#ids[@]}
if ((total == 0)); then
  echo "mutation: no mutants" >&2
  exit 1
fi
((jobs <= total)) || jobs=$total
# Each worker builds and tests with its share of the cores.
threads=$((cores / jobs > 0 ? cores / jobs : 1))

# The last run's results are kept to compare with, unless another file is named.
if [ -f "$out/results.tsv" ]; then
  mv "$out/results.tsv" "$out/previous-results.tsv"
  [ -n "$compare" ] || compare=$out/previous-results.tsv
fi
rm -rf "$out/logs"
mkdir -p "$out/logs"
printf 'id\tverdict\tfirst_failing_test\tseconds\n' >"$out/outcomes.tsv"
echo 0 >"$out/queue.next"

# --- workers -------------------------------------------------------------------------------
# Each has its own copy of the tree and its own build directory, kept between runs so that a
# mutant costs an incremental build.

# The suite up to its first failure: `suite` is set to the command.
suite_command() {  # build directory, time limit per test
  suite=(ctest --test-dir "$1" -j "$threads" --stop-on-failure --no-tests=error
    -LE "$excluded_labels" --timeout "$2")
}

# The unmutated build's and suite's limits: far more than they take, less than forever.
setup_limit=1800
baseline_limit=600

# "name status" of the first test that did not pass, from ctest's output.
first_failure() {
  [ -f "$1" ] || return 0
  sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .*\*\*\*([A-Za-z]+).*/\1 \2/p' "$1" \
    | grep -v ' Skipped$' | head -n 1 || true
}

# Each process of the suite gets at most this much address space (KiB), so that a mutant
# that allocates without end fails its test instead of crowding the machine.
memory_limit=$((2 * 1024 * 1024))

# A worker's builds and suites run under timeout, which keeps its command in a process group
# of its own and passes a TERM on to the whole group. They run in the background so that a
# worker told to stop can pass the TERM on at once: `child` is the timeout process.
child=''
run_limited() {  # seconds, command...
  local rc=0
  timeout -k 10 "$@" &
  child=$!
  wait "$child" || rc=$?
  child=''
  return $rc
}

# The file that a worker has mutated, relative to its tree, while it is mutated.
mutated=''

restore() {  # worker directory
  # With the time of now: later than the build read the mutated file, so the next build
  # compiles the file again.
  cp "$1/saved" "$1/tree/$mutated"
  touch "$1/tree/$mutated"
  mutated=''
}

stop_worker() {  # worker id
  if [ -n "$child" ]; then kill -TERM "$child" 2>/dev/null || true; fi
  wait
  if [ -n "$mutated" ]; then restore "$out/workers/$1"; fi
  exit 143
}

as_worker() {  # function, worker id
  # The id is expanded now: when the trap runs, $2 is another function's.
  # shellcheck disable=SC2064
  trap "stop_worker $2" TERM
  "$@"
}

# Runs the suite in the worker's build, stopping every test still running at the first
# failure (ctest's --stop-on-failure only starts no more); prints "name status" of that
# failure, if any, and returns ctest's status. ctest stops each test at the time left, and
# timeout ctest itself.
run_until_failure() {  # worker directory, seconds left
  local suite rc=0 failure=''
  suite_command "$1/build" "$2"
  (
    ulimit -v "$memory_limit"
    exec timeout -k 10 $(($2 + 10)) "${suite[@]}"
  ) >"$1/ctest.log" 2>&1 &
  child=$!
  while kill -0 "$child" 2>/dev/null; do
    failure=$(first_failure "$1/ctest.log")
    if [ -n "$failure" ]; then
      kill -TERM "$child" 2>/dev/null || true
      break
    fi
    sleep 0.2
  done
  wait "$child" || rc=$?
  child=''
  [ -n "$failure" ] || failure=$(first_failure "$1/ctest.log")
  echo "$failure"
  return $rc
}

# The first test that ctest started and did not see end: the one a limit cut short.
unfinished_test() {
  awk '/^ +Start +[0-9]+: / { started[$3] = 1; order[++n] = $3 }
       / Test +#[0-9]+: / { for (i = 1; i < NF; i++) if ($i ~ /^#[0-9]+:$/) delete started[$(i + 1)] }
       END { for (i = 1; i <= n; i++) if (order[i] in started) { print order[i]; exit } }' "$1"
}

set_up_worker() {
  local dir=$out/workers/$1
  mkdir -p "$dir"
  python3 "$mutants" sync --src "$out/snapshot" --dst "$dir/tree"
  if ! { cmake -S "$dir/tree" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release \
           -DPOLYCALC_BENCH=OFF -DPOLYCALC_LONG_TESTS=OFF -DPOLYCALC_VALGRIND_TESTS=OFF \
           -DPOLYCALC_WERROR=OFF &&
           run_limited "$setup_limit" cmake --build "$dir/build" -j "$threads"; } \
         >"$dir/setup.log" 2>&1; then
    echo "mutation: worker $1: the unmutated tree does not build; see $dir/setup.log" >&2
    return 1
  fi
  local start
  start=$(now_ms)
  if ! run_until_failure "$dir" "$baseline_limit" >/dev/null; then
    cat "$dir/ctest.log" >>"$dir/setup.log"
    echo "mutation: worker $1: the suite fails on the unmutated tree; see $dir/setup.log" >&2
    return 1
  fi
  echo $(($(now_ms) - start)) >"$dir/baseline-ms"
}

take_next() {
  local n
  {
    flock 9
    n=$(<"$out/queue.next")
    echo $((n + 1)) >"$out/queue.next"
  } 9>"$out/queue.lock"
  echo "$n"
}

record() {  # id verdict test milliseconds
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(seconds_of "$4")" >>"$out/outcomes.tsv"
  local finished
  finished=$(($(wc -l <"$out/outcomes.tsv") - 1))
  printf '[%*d/%d] %s %-22s %-12s %s\n' "${#total}" "$finished" "$total" "$1" "${place[$1]}" \
    "$2" "$3"
}

run_mutant() {  # worker id
  local dir=$out/workers/$1 id=$2
  local log=$out/logs/$id.log start verdict test='' rc=0 left
  start=$(now_ms)
  if ! mutated=$(python3 "$mutants" apply --mutants "$out/mutants.tsv" --id "$id" \
                   --tree "$dir/tree" --backup "$dir/saved" 2>"$log"); then
    mutated=''
    record "$id" stale "" 0
    return
  fi
  run_limited "$limit" cmake --build "$dir/build" -j "$threads" >>"$log" 2>&1 || rc=$?
  if ((rc == 124 || rc == 137)); then
    verdict=timeout
    test="(build)"
  elif ((rc != 0)); then
    verdict="build failed"
  else
    left=$((limit - ($(now_ms) - start) / 1000))
    if ((left < 1)); then
      verdict=timeout
      test="(build)"
    else
      local failure
      failure=$(run_until_failure "$dir" "$left") || rc=$?
      cat "$dir/ctest.log" >>"$log"
      if [[ $failure == *" Timeout" ]]; then
        verdict=timeout
        test=${failure% *}
      elif [ -n "$failure" ]; then
        verdict=killed
        test=${failure% *}
      elif ((rc == 0)); then
        verdict=survived
      elif ((rc == 124 || rc == 137)); then
        verdict=timeout
        test=$(unfinished_test "$dir/ctest.log")
        [ -n "$test" ] || test="(suite)"
      else
        verdict=killed
        test="(ctest failed: see the log)"
      fi
    fi
  fi
  restore "$dir"
  record "$id" "$verdict" "$test" $(($(now_ms) - start))
}

work() {  # worker id
  local i
  while :; do
    i=$(take_next)
    ((i < total)) || return 0
    run_mutant "$1" "${ids[i]}"
  done
}

workers=()
stop_workers() {
  local pid
  for pid in "${workers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
}
trap 'stop_workers; exit 130' INT TERM

run_workers() {  # function to run in each worker
  local w failed=0
  workers=()
  for ((w = 1; w <= jobs; w++)); do
    as_worker "$1" "$w" &
    workers+=($!)
  done
  for pid in "${workers[@]}"; do wait "$pid" || failed=1; done
  workers=()
  return $failed
}

echo "mutation: $total mutants, $jobs workers of $threads threads each, output in $out"
started=$(now_ms)
run_workers set_up_worker || exit 1
baseline_ms=0
for ((w = 1; w <= jobs; w++)); do
  b=$(<"$out/workers/$w/baseline-ms")
  ((b <= baseline_ms)) || baseline_ms=$b
done
# The default limit: five times the slowest unmutated suite, and a minute for the build.
[ -n "$limit" ] || limit=$((60 + 5 * ((baseline_ms + 999) / 1000)))
echo "mutation: workers ready in $(seconds_of $(($(now_ms) - started))) s; the unmutated suite" \
  "takes up to $(seconds_of "$baseline_ms") s, the limit per mutant is $limit s"

trap 'stop_workers; echo "mutation: stopped; the report has the mutants run so far" >&2' INT TERM
run_workers work || true
trap - INT TERM

python3 "$mutants" report --mutants "$out/mutants.tsv" --outcomes "$out/outcomes.tsv" \
  --baseline-seconds "$(seconds_of "$baseline_ms")" --md "$out/report.md" \
  --tsv "$out/results.tsv" ${compare:+--compare "$compare"}
echo "mutation: $(seconds_of $(($(now_ms) - started))) s in all; report: $out/report.md"
