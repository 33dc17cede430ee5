#!/usr/bin/env bash
# Runs the program on each screen of the private X server that withx.sh gives
# it, and without one, and checks its exit status and its refusal messages. A
# program that starts with no VI to open (none of these opens one) asks for
# one at the end of its launch, is answered as an unattended run (cancelled)
# and quits with status 0, leaving nothing in its temporary folder. A
# program that keeps running ends when its hidden top-level window gets the
# window manager's WM_DELETE_WINDOW, which WMDELETE sends.
#   withx.sh program_exit.sh PROGRAM WMDELETE
set -uo pipefail
program=$1
wmdelete=$2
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

# expect_quit NAME DISPLAY COMMAND...: runs the command, closes the program's
# hidden top-level window on DISPLAY through the window manager's protocol,
# and expects status 0 within a minute.
expect_quit() {
  local name=$1 display=$2 got pid
  shift 2
  timeout 60 "$@" >"$dir/out" 2>"$dir/err" &
  pid=$!
  if ! "$wmdelete" "$display" Quarbit 30000 2>>"$dir/err"; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "FAILED $name: its top-level window never appeared" >&2
    sed 's/^/  stderr: /' "$dir/err" >&2
    failed=$((failed + 1))
    return
  fi
  wait "$pid"
  got=$?
  if ((got != 0)); then
    echo "FAILED $name: status $got after WM_DELETE_WINDOW, expected 0" >&2
    sed 's/^/  stderr: /' "$dir/err" >&2
    failed=$((failed + 1))
  else
    echo "ok $name"
    passed=$((passed + 1))
  fi
}

# expect_launch NAME COMMAND...: runs the command with a temporary folder of
# its own, which must be empty again when it ends with status 0.
expect_launch() {
  local name=$1 got
  shift
  mkdir -p "$dir/tmp"
  TMPDIR="$dir/tmp" timeout 60 "$@" >"$dir/out" 2>"$dir/err"
  got=$?
  if ((got != 0)); then
    echo "FAILED $name: status $got, expected 0" >&2
    sed 's/^/  stderr: /' "$dir/err" >&2
    failed=$((failed + 1))
  elif [[ -n $(ls -A "$dir/tmp") ]]; then
    echo "FAILED $name: left in the temporary folder: $(ls -A "$dir/tmp")" >&2
    failed=$((failed + 1))
  else
    echo "ok $name"
    passed=$((passed + 1))
  fi
}

depth="Quarbit does not support the current display depth."
nodisplay="Unable to open X display."
expect_launch "24-bit screen" "$program" -pref "" -display "$base.0"
expect_launch "16-bit screen" "$program" -pref "" -display "$base.1"
expect_launch "8-bit screen" "$program" -pref "" -display "$base.2"
expect "15-bit screen" 1 "$depth" "$program" -pref "" -display "$base.3"
expect "DISPLAY names the screen" 1 "$depth" env DISPLAY="$base.3" "$program" -pref ""
expect_launch "-display last is ignored" env DISPLAY="$base.0" "$program" -pref "" -display
expect_launch "the last -display counts" "$program" -pref "" -display "$base.3" -display "$base.2"
expect_launch "documents that are not there" "$program" -pref "" -display "$base.0" "" doc.vi /tmp/other.vi
expect_launch "a folder and a file that is no VI" "$program" -pref "" -display "$base.0" /tmp "$0"
expect "no display" 1 "$nodisplay" env -u DISPLAY "$program" -pref ""
expect "a display that is not there" 1 "$nodisplay" "$program" -pref "" -display :4095

echo "$passed passed, $failed failed"
((failed == 0))
