#!/usr/bin/env bash
# Ends the running program in the ways it does not choose itself and checks
# that its temporary folder (a fresh one for each run, named by the tmpdir
# preference) is empty afterwards: SIGTERM, SIGINT and SIGHUP quit it through
# its shut-down (status 0); an assertion that fails while a VI loads writes
# its report and aborts; and the loss of its X server ends it with status 1
# and a message. The X server is killed last: it is the one withx.sh gives
# this script (QB_XSERVER_PID).
#   withx.sh program_end.sh PROGRAM WINDOW_VI ASSERT_VI
# WINDOW_VI opens and keeps the program running; ASSERT_VI fails an assertion
# as it loads.
set -uo pipefail
program=$1
window_vi=$2
assert_vi=$3
dir=$(mktemp -d "${TMPDIR:-/tmp}/program_end.XXXXXX") || exit 1
pid=
finish() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
passed=0 failed=0

fail() {
  echo "FAILED $1" >&2
  sed 's/^/  stderr: /' "$dir/err" >&2
  failed=$((failed + 1))
}

# start DOCUMENT: starts the program on the document with a fresh temporary
# folder ($dir/tmp) in the background ($pid).
start() {
  rm -rf "$dir/tmp"
  mkdir -p "$dir/tmp"
  printf '*tmpdir: %s\n' "$dir/tmp" >"$dir/prefs"
  # A job in the background of a script starts with SIGINT ignored, which
  # the program would keep ignoring.
  env --default-signal=INT "$program" -pref "$dir/prefs" "$1" >"$dir/out" 2>"$dir/err" &
  pid=$!
}

# until_true TENTHS COMMAND...: runs the command every tenth of a second until
# it succeeds, at most TENTHS times.
until_true() {
  local tries=$1
  shift
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

running() { kill -0 "$pid" 2>/dev/null; }
ended() { ! running; }
# The private folder holds its two temporary files.
made() { (($(find "$dir/tmp" -type f | wc -l) == 2)); }

# expect_end NAME STATUS MESSAGE: waits (at most a minute) for the program
# to end with STATUS, MESSAGE (when not empty) among the lines of its stderr,
# and nothing left in its temporary folder.
expect_end() {
  local name=$1 status=$2 message=$3 got
  if ! until_true 600 ended; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    fail "$name: still running a minute later"
    return
  fi
  wait "$pid"
  got=$?
  pid=
  if ((got != status)); then
    fail "$name: status $got, expected $status"
  elif [[ -n $message ]] && ! grep -qF -- "$message" "$dir/err"; then
    fail "$name: no \"$message\" on stderr"
  elif [[ -n $(ls -A "$dir/tmp") ]]; then
    fail "$name: left in the temporary folder: $(find "$dir/tmp" -mindepth 1 | tr '\n' ' ')"
  else
    echo "ok $name"
    passed=$((passed + 1))
  fi
}

for signal in TERM INT HUP; do
  start "$window_vi"
  if ! until_true 600 made; then
    fail "SIG$signal: the temporary files never appeared"
    continue
  fi
  kill -s "$signal" "$pid"
  expect_end "SIG$signal" 0 ""
done

start "$assert_vi"
expect_end "a failed assertion" 134 "Assert.vi's init procedure"

start "$window_vi"
if until_true 600 made; then
  kill "$QB_XSERVER_PID"
  expect_end "the X server lost" 1 "Lost the connection to X display"
else
  fail "the X server lost: the temporary files never appeared"
fi

echo "$passed passed, $failed failed"
((failed == 0))
