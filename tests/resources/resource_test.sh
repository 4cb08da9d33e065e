#!/usr/bin/env bash
# Failures of the environment beyond the case tables: an address-space limit reached at start-up,
# by a name text or by the variable table, a reader that closes standard output early, and a
# write of standard output that fails once.
#
#   resource_test.sh BINARY CASE [SHIM]
#
# SHIM is the library write_fails_once.cpp, for the case write-fails-once.
# Exits 77 (skipped) when the binary cannot run under an address-space limit at all, as a
# sanitizer build cannot.
set -uo pipefail
source "$(dirname "$0")/../case_script.sh"
readonly shim=${3-}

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

readonly KiB=1024
readonly page=$((4 * KiB))

# One run on `<1>` under an address-space limit (bytes); sets `status`, leaves the output in
# $work/out and $work/err.
run_start_up() {
  printf '<1>\n' >"$work/in"
  # The subshell keeps the shell's own report of a signal out of the log.
  (timeout -s KILL "$hang_seconds" prlimit --as="$1" --core=0 "$bin" <"$work/in" \
    >"$work/out" 2>"$work/err"; exit $?) 2>/dev/null
  status=$?
}

# The calculator never exits with 127; the loader does, when it cannot map the libraries.
loader_failed() { [ "$status" -eq 127 ]; }

# The least limit, to a page, under which the loader starts the program: the band that follows
# is where the program's own start-up needs memory, whatever this machine's libraries take.
# Under much less the kernel cannot even start the loader (SIGSEGV), so the search starts above.
least_started_limit() {
  local low=$MiB high=$((64 * MiB)) mid
  run_start_up "$low"
  loader_failed || fail "the loader starts the program under $((low / KiB)) KiB already"
  while [ $((high - low)) -gt "$page" ]; do
    mid=$(((low + high) / 2 / page * page))
    run_start_up "$mid"
    if loader_failed; then low=$mid; else high=$mid; fi
  done
  echo "$high"
}

# Runs under every limit, a page apart, from the least that the loader starts the program with
# up to a margin past the first normal run, and calls the checker after each run with the limit.
scan_start_up() {
  local check=$1 limit margin=$((64 * KiB)) normal_at=
  local from
  from=$(least_started_limit) || exit 1
  for ((limit = from; limit <= from + 8 * MiB; limit += page)); do
    run_start_up "$limit"
    "$check" "$limit"
    if [ -z "$normal_at" ] && [ "$status" -eq 0 ]; then normal_at=$limit; fi
    [ -n "$normal_at" ] && [ "$limit" -ge $((normal_at + margin)) ] && return
  done
  fail "no normal run under limits from $((from / KiB)) KiB to 8 MiB more"
}

# Some text and one line end, at the end.
one_line() {
  [ "$(wc -l <"$1")" -eq 1 ] && [ "$(tail -c 1 "$1" | wc -l)" -eq 1 ] && [ "$(wc -c <"$1")" -ge 2 ]
}

# Under each limit: the normal run, or the program's own message and status, never a signal.
expect_own_end() {
  case $status in
    0) [ "$(cat "$work/out")" = 1 ] && [ ! -s "$work/err" ] && return ;;
    1) [ "$(tail -c 17 "$work/out")" = "memory exhausted" ] && [ ! -s "$work/err" ] && return ;;
    2) [ ! -s "$work/out" ] && one_line "$work/err" && return ;;
  esac
  fail "under $(($1 / KiB)) KiB: status $status without the normal run or the program's own message" \
    "(134 is an abort, 137 a hang)"
}

case_start_up_limits() {
  require_limits_work
  scan_start_up expect_own_end
}

# Where the scanner's buffer cannot be had, its message is this text exactly.
expect_buffer_message() {
  [ "$status" -eq 2 ] || return 0
  seen_buffer_failure=1
  [ "$(cat "$work/err")" = "out of dynamic memory in yy_create_buffer()" ] ||
    fail "under $(($1 / KiB)) KiB: the set-up failed with another message"
}

case_buffer_message() {
  require_limits_work
  seen_buffer_failure=
  scan_start_up expect_buffer_message
  [ -n "$seen_buffer_failure" ] || fail "no limit of the scan made the scanner's set-up fail"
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

# The shim fails the second write of standard output with EIO, and only that one. The first
# line goes out in a write of its own; the second, longer than the output buffer, fills it, and
# the write that makes room for its next term is the one that fails: the run ends there, though
# the writes after it would succeed. A sanitizer's runtime wants to be first among the
# libraries, and the shim is ahead of it; the shim's write goes to the kernel directly, so the
# order does no harm here.
case_write_fails_once() {
  { printf 'ab := <1>\n<'; yes '1,' | head -n 30000 | tr -d '\n'; printf '1>\n'; } >"$work/in"
  (timeout -s KILL "$hang_seconds" env POLYCALC_FAIL_WRITE=2 LD_PRELOAD="$shim" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$bin" \
    <"$work/in" >"$work/out" 2>"$work/err"; exit $?) 2>/dev/null
  status=$?
  [ "$status" -eq 2 ] || fail "status $status, expected 2 (0: the failed write was ignored, 137: a hang)"
  printf '1\n' | cmp -s - "$work/out" ||
    fail "standard output is not the first line alone: $(wc -c <"$work/out") bytes"
  [ "$(cat "$work/err")" = "polycalc: cannot write to standard output: Input/output error" ] ||
    fail "unexpected standard error"
}

run_case
