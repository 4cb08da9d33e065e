# Sourced by the test scripts run as `SCRIPT BINARY CASE`: the calculator under test, the case
# to run, a scratch directory that goes when the script ends, and the report of a failure.
# The script defines case_NAME for each CASE (dashes become underscores) and ends with run_case.
bin=$1
case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readonly MiB=$((1024 * 1024))

fail() {
  echo "FAIL $case: $*" >&2
  [ -s "$work/err" ] && echo "  standard error: $(head -c 300 "$work/err")" >&2
  exit 1
}

run_case() {
  "case_${case//-/_}"
  echo "PASS $case"
}
