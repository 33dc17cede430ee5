#!/usr/bin/env bash
# Ends the running program in the ways it does not choose itself and checks
# that its temporary folder (a fresh one for each run, named by the tmpdir
# preference) is empty afterwards: SIGTERM, SIGINT and SIGHUP quit it through
# its shut-down (status 0), without asking, also while a VI runs, while a VI
# waits for a GPIB controller that is never heard from, and while the file
# dialog waits after a document that could not be opened; an assertion that
# fails while a VI loads writes its report and aborts; and the loss of its X
# server ends it with status 1 and a message. The X server is killed last:
# it is the one withx.sh gives this script (QB_XSERVER_PID).
#   withx.sh program_end.sh PROGRAM WINDOW_VI ASSERT_VI TWICE_VI GPIBREAD_VI CONTROLLER ALERTCLICK
# WINDOW_VI opens and keeps the program running; ASSERT_VI fails an assertion
# as it loads; TWICE_VI runs until it is aborted, printing a debug line;
# GPIBREAD_VI reads from the instrument at address 5 of board 0 with no
# time-out. CONTROLLER is qbgpibenet, ALERTCLICK the tool that sees the file
# dialog on the screen.
set -uo pipefail
program=$1
window_vi=$2
assert_vi=$3
twice_vi=$4
gpibread_vi=$5
controller=$6
alertclick=$7
dir=$(mktemp -d "${TMPDIR:-/tmp}/program_end.XXXXXX") || exit 1
pid=
ctl_pid=
finish() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  [[ -n $ctl_pid ]] && kill -KILL "$ctl_pid" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
passed=0 failed=0

fail() {
  echo "FAILED $1" >&2
  sed 's/^/  stderr: /' "$dir/err" >&2
  failed=$((failed + 1))
}

# start DOCUMENT [NAME=VALUE...]: starts the program on the document with a
# fresh temporary folder ($dir/tmp), its debug lines on, and the variables
# given in its environment, in the background ($pid).
start() {
  rm -rf "$dir/tmp"
  mkdir -p "$dir/tmp"
  printf '*tmpdir: %s\n*debugging: True\n' "$dir/tmp" >"$dir/prefs"
  # Emptied before the job starts: what is waited for in them must not be
  # found in the last run's output before the job's redirections empty them.
  : >"$dir/out"
  : >"$dir/err"
  # A job in the background of a script starts with SIGINT ignored, which
  # the program would keep ignoring.
  env --default-signal=INT "${@:2}" "$program" -pref "$dir/prefs" "$1" >"$dir/out" 2>"$dir/err" &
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

# The GPIB configuration: board 0 served by the controller at $address,
# board 1 local, and four device entries of board 0. Each record is 90
# bytes: the board (-1 in a board's own record), the device flag, the flags
# 0x0001, the primary address, the time-out code 0 (none: only an abort ends
# a wait for the controller), the name in 15 bytes and the host in 65.
gpib_record() {
  printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x "$2")\\x00\\x01\\x$(printf %02x "$3")\\x00\\x00\\x00\\x00\\x00"
  printf '%s' "$4"
  head -c $((15 - ${#4})) /dev/zero
  printf '%s' "$5"
  head -c $((65 - ${#5})) /dev/zero
}
# An address of the loopback range of its own, so that the controller's port
# (the protocol's 5000) is free there.
address=127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))
{
  printf '\x00\x00\x00\x02\x00\x00\x00\x04'
  gpib_record -1 0 0 gpib0 "$address"
  gpib_record -1 0 0 gpib1 ""
  for i in 1 2 3 4; do gpib_record 0 1 0 "dev$i" ""; done
} >"$dir/gpibrc"
# The connections of this machine to the controller, by their state in
# /proc/net/tcp: its address and port as the kernel writes them (the
# address's bytes in reverse, in hexadecimal).
IFS=. read -r a b c d <<<"$address"
peer=$(printf '%02X%02X%02X%02X:1388' "$d" "$c" "$b" "$a")
connection() { awk -v peer="$peer" -v state="$1" '$3 == peer && $4 == state { n++ } END { exit !n }' /proc/net/tcp; }
established() { connection 01; }
handshaking() { connection 02; }
asked_to_read() { grep -q ' req 16' "$dir/ctl.log" 2>/dev/null; }
twice_runs() { grep -qF 'Twice.vi: twice 21 is 42' "$dir/err"; }

# start_controller OPTION...: starts qbgpibenet on $address with the options,
# its requests logged to $dir/ctl.log, and waits until it listens; it ends
# when its input closes (stop_controller).
start_controller() {
  rm -f "$dir/ctl.in" "$dir/ctl.log"
  mkfifo "$dir/ctl.in"
  "$controller" -a "$address" -l "$dir/ctl.log" "$@" <"$dir/ctl.in" >"$dir/ctl.out" 2>"$dir/ctl.err" &
  ctl_pid=$!
  exec {ctl_input}>"$dir/ctl.in"
  until_true 600 grep -q '^port ' "$dir/ctl.out"
}
stop_controller() {
  exec {ctl_input}>&-
  wait "$ctl_pid"
  ctl_pid=
}

# A termination signal while a VI runs, or while one waits for an Ethernet
# GPIB controller that is never heard from, quits without asking ("Quitting
# will abort all running VIs." is the Quit command's question): the VI is
# aborted and the program ends through its shut-down. Each case: the VI, the
# controller's options (none: no controller) and what shows that the VI
# waits where it should when the signal comes.
runs=(
  # name | VI | controller options | waiting
  "a running VI|$twice_vi||twice_runs"
  "a GPIB read the controller never answers|$gpibread_vi|-f 22:silent|asked_to_read"
  "a controller that never reads|$gpibread_vi|-n read|established"
  "a controller that never accepts|$gpibread_vi|-n accept|handshaking"
)
for c in "${runs[@]}"; do
  IFS='|' read -r name vi options waiting <<<"$c"
  for signal in TERM INT; do
    if [[ -n $options ]] && ! start_controller $options; then
      fail "$name, SIG$signal: the controller did not start: $(cat "$dir/ctl.err")"
      stop_controller
      continue
    fi
    start "$vi" GPIBCONF="$dir/gpibrc"
    if until_true 600 "$waiting"; then
      kill -s "$signal" "$pid"
      expect_end "$name, SIG$signal" 0 "quitting on signal $(kill -l "$signal")"
    else
      kill -KILL "$pid"
      wait "$pid" 2>/dev/null
      pid=
      fail "$name, SIG$signal: the VI was not seen waiting ($waiting)"
    fi
    [[ -z $options ]] || stop_controller
  done
done

# A signal while the file dialog asks for a VI after a document that could
# not be opened is the program's end as asked: status 0, not the status of
# the document's failure (7, as when the dialog is cancelled).
start "$dir/missing.vi"
if "$alertclick" "$DISPLAY" wait-file-dialog 60000 2>>"$dir/err"; then
  kill -s TERM "$pid"
  expect_end "SIGTERM with the file dialog open" 0 "Could not open '$dir/missing.vi': File not found."
else
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  pid=
  fail "SIGTERM with the file dialog open: the file dialog never showed"
fi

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
