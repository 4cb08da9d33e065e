#!/bin/sh
# Derives the automaton of the grammar with bison and checks the parser's tables against it:
#   run.sh CHECKER SRC DIR      (SRC holds parser.y and parser.tab.cpp; the report goes to DIR)
# Exits 77, which ctest counts as skipped, where bison is not installed.
set -e
if ! command -v bison >/dev/null 2>&1; then
  echo "bison is not installed, so the parser's tables are not checked (apt-get install bison)"
  exit 77
fi
bison -Wall -Werror --xml="$3/automaton.xml" --output="$3/automaton.tab.c" "$2/parser.y"
exec "$1" "$3/automaton.xml" "$2/parser.tab.cpp"
