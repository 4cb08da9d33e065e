#!/usr/bin/env bash
# Runs a program under valgrind's memcheck:  memcheck.sh PROGRAM ARGS...
# Any memory error fails the run (status 99). Blocks definitely or indirectly lost fail it when
# the program ends with status 0, having reached the end of its input; after an error the
# calculator ends the process at once and leaves its parse stack as it is.
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The log goes through a high descriptor: opening it by name could take the place of a
# standard stream that the test closed.
valgrind -q --log-fd=9 --error-exitcode=99 --leak-check=full \
  --show-leak-kinds=definite,indirect --errors-for-leak-kinds=none "$@" 9>"$log"
status=$?
if [ "$status" -eq 0 ] && grep -q 'lost in loss record' "$log"; then
  status=99
fi
if [ "$status" -eq 99 ]; then
  cat "$log" >&2
fi
exit "$status"
