#!/usr/bin/env bash
# Inputs far larger than any case table holds: a gigabyte of statements in constant memory, the
# parse-depth limit on every line of a long input, single tokens of 100 MiB, and input that
# arrives one byte per write.
#
#   scale_test.sh BINARY CASE
set -uo pipefail
source "$(dirname "$0")/../case_script.sh"

# Only a hang comes near this.
readonly hang_seconds=1800

# Runs the calculator on the generator's output; sets `status`, leaves $work/out and $work/err.
run_on() {
  "$@" 2>/dev/null | timeout -s KILL "$hang_seconds" "$bin" >"$work/out" 2>"$work/err"
  status=${PIPESTATUS[1]}
}

# $1 copies of the character $2.
repeat() { head -c "$1" /dev/zero | tr '\0' "$2"; }

expect() {
  local want_status=$1 want_out=$2
  [ "$status" -eq "$want_status" ] || fail "status $status, expected $want_status"
  [ -s "$work/err" ] && fail "standard error is not empty"
  cmp -s "$work/out" "$want_out" || fail "output differs from $(basename "$want_out")"
}

# A cycle of statements that assigns, looks up, adds, subtracts, negates, compares and echoes;
# each line writes one line.
readonly cycle="ab := <1, 2.5, -3, 0, 1e, 7>
cd := ab + <1> - - ab # @
ab + cd - ab + cd - ab + cd - ab + cd - ab + cd - ab + cd - ab + cd - ab + cd - ab + cd
ab + ab + ab - ab - ab == ab
<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16> != cd"
readonly cycle_lines=5

statements() { yes -- "$cycle" | head -n "$1"; }

# Peak resident set of the calculator over the first `lines` lines of the cycle, in KiB.
peak_rss_kib() {
  statements "$1" | timeout -s KILL "$hang_seconds" /usr/bin/time -f %M -o "$work/rss" "$bin" >"$work/out" 2>"$work/err"
  status=${PIPESTATUS[1]}
  [ "$status" -eq 0 ] || fail "status $status on $1 lines"
  [ "$(wc -l <"$work/out")" -eq "$1" ] || fail "not one output line per statement on $1 lines"
  cat "$work/rss"
}

# Memory may not grow with the input: a gigabyte takes no more than a megabyte does, give or
# take what the allocator keeps around.
case_gigabyte_stream() {
  local cycle_bytes small large lines_1g
  cycle_bytes=$(($(printf '%s\n' "$cycle" | wc -c)))
  lines_1g=$((1024 * MiB / cycle_bytes * cycle_lines))
  small=$(peak_rss_kib $((MiB / cycle_bytes * cycle_lines)))
  large=$(peak_rss_kib "$lines_1g")
  echo "peak resident set: $small KiB for 1 MiB of input, $large KiB for 1 GiB"
  [ "$large" -le $((small + 1024)) ] || fail "memory grew with the input"
}

minus_lines() {
  local line
  line=$(repeat "$2" -)"<1>"
  yes -- "$line" | head -n "$1"
}

# The deepest parse that fits, on each of 10000 lines: the stack holds nothing over from a line.
case_deepest_parse_every_line() {
  run_on minus_lines 10000 9994
  yes 1 | head -n 10000 >"$work/want"
  expect 0 "$work/want"
}

too_deep_last_line() {
  minus_lines 9999 9994
  minus_lines 1 9995
}

# One sign more on the last of 10000 lines is one entry too many there as on the first line.
case_one_too_deep_after_many() {
  run_on too_deep_last_line
  { yes 1 | head -n 9999; echo "memory exhausted"; } >"$work/want"
  expect 1 "$work/want"
}

assign_and_use_long_name() {
  repeat $((100 * MiB)) n
  printf ' := <1, 2>\n'
  repeat $((100 * MiB)) n
  printf '\n'
}

case_name_of_100_mib() {
  run_on assign_and_use_long_name
  printf '1+2x\n1+2x\n' >"$work/want"
  expect 0 "$work/want"
}

# An integer part too large for any float, and a fraction too small for one.
long_numbers() {
  printf '<1'
  repeat $((100 * MiB)) 0
  printf ', -0.'
  repeat $((100 * MiB)) 0
  printf '1>\n'
}

case_number_of_100_mib() {
  run_on long_numbers
  printf 'inf\n' >"$work/want"
  expect 0 "$work/want"
}

# The cycle a few thousand times, so that reads end inside tokens, then an undefined name.
mixed_input() {
  statements 20000
  printf 'zz + <1>\n'
}

# Reads wait for a whole block, so how the bytes arrive cannot change the output.
case_one_byte_writes() {
  mixed_input >"$work/in"
  timeout -s KILL "$hang_seconds" "$bin" <"$work/in" >"$work/want" 2>"$work/err"
  local file_status=$?
  dd if="$work/in" bs=1 status=none | timeout -s KILL "$hang_seconds" "$bin" >"$work/out" 2>"$work/err"
  status=${PIPESTATUS[1]}
  [ "$file_status" -eq 1 ] || fail "status $file_status from a file, expected 1"
  [ "$(wc -l <"$work/want")" -eq 20001 ] || fail "not one output line per statement from a file"
  expect 1 "$work/want"
}

run_case
