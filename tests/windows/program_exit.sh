#!/usr/bin/env bash
# Runs the program on each screen of the private X server that withx.sh gives
# it, and without one, and checks its exit status and its refusal messages.
#   withx.sh program_exit.sh PROGRAM
set -uo pipefail
program=$1
base=${DISPLAY%.*}
dir=$(mktemp -d "${TMPDIR:-/tmp}/program_exit.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
passed=0 failed=0

# expect NAME STATUS MESSAGE COMMAND...: runs the command, which must end
# with STATUS and, for a non-empty MESSAGE, write that line to stderr.
expect() {
  local name=$1 status=$2 message=$3 got
  shift 3
  "$@" >"$dir/out" 2>"$dir/err"
  got=$?
  if ((got != status)); then
    echo "FAILED $name: status $got, expected $status" >&2
    sed 's/^/  stderr: /' "$dir/err" >&2
    failed=$((failed + 1))
  elif [[ -n $message ]] && ! grep -qxF "$message" "$dir/err"; then
    echo "FAILED $name: no line \"$message\" on stderr" >&2
    sed 's/^/  stderr: /' "$dir/err" >&2
    failed=$((failed + 1))
  else
    echo "ok $name"
    passed=$((passed + 1))
  fi
}

depth="Quarbit does not support the current display depth."
nodisplay="Unable to open X display."
expect "24-bit screen" 0 "" "$program" -pref "" -display "$base.0"
expect "16-bit screen" 0 "" "$program" -pref "" -display "$base.1"
expect "8-bit screen" 0 "" "$program" -pref "" -display "$base.2"
expect "15-bit screen" 1 "$depth" "$program" -pref "" -display "$base.3"
expect "DISPLAY names the screen" 1 "$depth" env DISPLAY="$base.3" "$program" -pref ""
expect "-display last is ignored" 0 "" env DISPLAY="$base.0" "$program" -pref "" -display
expect "the last -display counts" 0 "" "$program" -pref "" -display "$base.3" -display "$base.2"
expect "documents" 0 "" "$program" -pref "" -display "$base.0" "" doc.vi /tmp/other.vi
expect "no display" 1 "$nodisplay" env -u DISPLAY "$program" -pref ""
expect "a display that is not there" 1 "$nodisplay" "$program" -pref "" -display :4095

echo "$passed passed, $failed failed"
((failed == 0))
