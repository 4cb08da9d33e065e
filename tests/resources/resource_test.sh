#!/usr/bin/env bash
# Failures of the environment beyond the case tables: an address-space limit reached by a name
# text or by the variable table, and a reader that closes standard output early.
#
#   resource_test.sh BINARY CASE
#
# Exits 77 (skipped) when the binary cannot run under an address-space limit at all, as a
# sanitizer build cannot.
set -uo pipefail
source "$(dirname "$0")/../case_script.sh"

# Only a hang comes near this.
readonly hang_seconds=120

require_limits_work() {
  # The subshell keeps the shell's own report of a binary killed at start out of the log.
  (prlimit --as=$((64 * MiB)) "$bin" </dev/null >/dev/null 2>&1; exit $?) 2>/dev/null || exit 77
}

# Feeds the output of the generator command to the calculator under an address-space limit
# (bytes); sets `status` and leaves the output in $work/out and $work/err.
run_limited() {
  local limit=$1
  shift
  "$@" 2>/dev/null | timeout -s KILL "$hang_seconds" prlimit --as="$limit" --core=0 "$bin" \
    >"$work/out" 2>"$work/err"
  status=${PIPESTATUS[1]}
}

expect_memory_exhausted() {
  [ "$status" -eq 1 ] || fail "status $status, expected 1 (137 is a hang, 134 an abort)"
  [ -s "$work/err" ] && fail "standard error is not empty"
  [ "$(tail -c 17 "$work/out")" = "memory exhausted" ] || fail "output does not end with memory exhausted"
}

long_name() {
  head -c "$1" /dev/zero | tr '\0' n
  printf ' := <1>\n'
}

many_assignments() {
  seq -f 'va%.0f := <1>' 1 "$1"
}

# The scanner's buffer for a 48 MiB name grows to 64 MiB and fits under the limit; the name's
# own text then does not.
case_name_text() {
  require_limits_work
  run_limited $((96 * MiB)) long_name $((48 * MiB))
  expect_memory_exhausted
  [ "$(wc -c <"$work/out")" -eq 17 ] || fail "output before the message"
}

case_many_variables() {
  require_limits_work
  run_limited $((64 * MiB)) many_assignments 3000000
  expect_memory_exhausted
  local values
  values=$(head -c -17 "$work/out" | sort | uniq -c)
  [[ $values =~ ^\ *[0-9]{5,}\ 1$ ]] || fail "output before the message is not a run of assignments: $values"
}

# Runs the calculator on the generator's output with its standard output a pipe to a reader
# that takes one byte and leaves; `disposition` is env's --default-signal or --ignore-signal.
run_into_closed_pipe() {
  local disposition=$1
  shift
  "$@" 2>/dev/null | timeout -s KILL "$hang_seconds" env "$disposition=PIPE" "$bin" 2>"$work/err" |
    head -c 1 >/dev/null
  status=${PIPESTATUS[1]}
}

endless_results() { yes 'ab := <1, 2>'; }
endless_echo() { yes '#' | tr -d '\n'; }

expect_sigpipe() {
  [ "$status" -eq $((128 + 13)) ] || fail "status $status, expected the end by SIGPIPE (137 is a hang)"
}

case_closed_pipe_results() {
  run_into_closed_pipe --default-signal endless_results
  expect_sigpipe
}

case_closed_pipe_echo() {
  run_into_closed_pipe --default-signal endless_echo
  expect_sigpipe
}

case_closed_pipe_results_sigpipe_ignored() {
  run_into_closed_pipe --ignore-signal endless_results
  [ "$status" -eq 2 ] || fail "status $status, expected 2 (137 is a hang)"
  [ "$(cat "$work/err")" = "polycalc: cannot write to standard output: Broken pipe" ] ||
    fail "unexpected standard error"
}

run_case
