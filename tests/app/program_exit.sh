#!/usr/bin/env bash
# Runs the program on each screen of the private X server that withx.sh gives
# it, and without one, and checks its exit status and its refusal messages. A
# program that starts with no VI to open asks for one at the end of its
# launch, is answered as an unattended run (cancelled) and quits with status
# 0, leaving nothing in its temporary folder (the tmpdir preference points
# it at a fresh one for each run). A program none of whose documents opens
# says for each which it was and why, and quits with the status of the first
# failure; so does a built application none of whose top-level VIs opens.
# A preference file named after -pref that cannot be used is named with the
# reason, and the program goes on with the defaults. The command line is
# checked first: the usage asked for, or refused options, end the program
# before it looks for a display.
# The program itself is no built application: when its launch ends with no
# VI window open it asks for a VI with its file dialog, which the tests
# cancel from the screen (ALERTCLICK).
# The alerts that a failed load and the launch show on the screen wait for
# their OK button, which ALERTCLICK clicks as a user does. A program that
# keeps running (one of its documents opened) ends with status 0 when its
# VI window gets the window manager's WM_DELETE_WINDOW, which WMDELETE sends.
#   withx.sh program_exit.sh PROGRAM WMDELETE ALERTCLICK WINDOW_VI UNLOADABLE_VI FAILING_APP
# WINDOW_VI opens and keeps running; UNLOADABLE_VI is a VI file whose load
# fails with load error 12; FAILING_APP is a built application whose only
# top-level VI is UNLOADABLE_VI.
set -uo pipefail
program=$1
wmdelete=$2
alertclick=$3
window_vi=$4
unloadable_vi=$5
failing_app=$6
base=${DISPLAY%.*}
dir=$(mktemp -d "${TMPDIR:-/tmp}/program_exit.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
passed=0 failed=0
prefs=$dir/prefs
printf '*tmpdir: %s\n' "$dir/tmp" >"$prefs"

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

# expect_quit NAME DISPLAY WINDOW MESSAGE COMMAND...: runs the command, closes
# the program's window named WINDOW on DISPLAY through the window manager's
# protocol once it is there, and expects status 0 within two minutes and, for a
# non-empty MESSAGE, that line on stderr.
expect_quit() {
  local name=$1 display=$2 window=$3 message=$4 got pid
  shift 4
  timeout 120 "$@" >"$dir/out" 2>"$dir/err" &
  pid=$!
  if ! "$wmdelete" "$display" "$window" 60000 2>>"$dir/err"; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    echo "FAILED $name: its window $window never appeared" >&2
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
  elif [[ -n $message ]] && ! grep -qxF "$message" "$dir/err"; then
    echo "FAILED $name: no line \"$message\" on stderr" >&2
    sed 's/^/  stderr: /' "$dir/err" >&2
    failed=$((failed + 1))
  else
    echo "ok $name"
    passed=$((passed + 1))
  fi
}

# expect_launch NAME STATUS MESSAGES ALERTS ASKS COMMAND...: runs the
# command with a temporary folder of its own (the preference file $prefs
# names it), which must be empty again when it ends with STATUS; every line
# of MESSAGES (none when empty) must be on stderr. The command shows ALERTS
# one-button alerts on screen 0, one after the other, each centred and
# answered by a click on its OK button; then, unless ASKS is "-", ASKS names
# the screen of each file dialog in turn (the load asking where its VI is,
# the launch's end asking for a VI), each cancelled with Escape.
expect_launch() {
  local name=$1 status=$2 messages=$3 alerts=$4 asks=$5 got line missing= pid unanswered=
  shift 5
  rm -rf "$dir/tmp"
  mkdir -p "$dir/tmp"
  : >"$dir/clicks"
  timeout 120 "$@" >"$dir/out" 2>"$dir/err" &
  pid=$!
  for ((i = 0; i < alerts; i++)); do
    if ! "$alertclick" "$base.0" 1 1 60000 >>"$dir/clicks" 2>>"$dir/err"; then
      unanswered="alert $((i + 1)) of $alerts was not answered"
      break
    fi
  done
  if [[ -z $unanswered && $asks != - ]]; then
    local screen n=0
    for screen in $asks; do
      n=$((n + 1))
      if ! "$alertclick" "$screen" cancel-file-dialog 60000 2>>"$dir/err"; then
        unanswered="file dialog $n on $screen was not shown or not cancelled"
        break
      fi
    done
  fi
  wait "$pid"
  got=$?
  if [[ -z $unanswered ]] && grep -q "not centred" "$dir/clicks"; then
    unanswered="an alert was not centred: $(cat "$dir/clicks")"
  fi
  if [[ -n $messages ]]; then
    while IFS= read -r line; do
      grep -qxF -- "$line" "$dir/err" || missing=$line
    done <<<"$messages"
  fi
  if [[ -n $unanswered ]]; then
    echo "FAILED $name: $unanswered" >&2
    sed 's/^/  stderr: /' "$dir/err" | cut -c1-300 >&2
    failed=$((failed + 1))
  elif ((got != status)); then
    echo "FAILED $name: status $got, expected $status" >&2
    sed 's/^/  stderr: /' "$dir/err" | cut -c1-300 >&2
    failed=$((failed + 1))
  elif [[ -n $missing ]]; then
    echo "FAILED $name: no line \"${missing:0:300}\" on stderr" >&2
    sed 's/^/  stderr: /' "$dir/err" | cut -c1-300 >&2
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
expect_launch "24-bit screen" 0 "" 0 "$base.0" "$program" -pref "$prefs" -display "$base.0"
expect_launch "16-bit screen" 0 "" 0 "$base.1" "$program" -pref "$prefs" -display "$base.1"
expect_launch "8-bit screen" 0 "" 0 "$base.2" "$program" -pref "$prefs" -display "$base.2"
expect "15-bit screen" 1 "$depth" "$program" -pref "" -display "$base.3"
expect "DISPLAY names the screen" 1 "$depth" env DISPLAY="$base.3" "$program" -pref ""
expect_launch "the last -display counts" 0 "" 0 "$base.2" "$program" -pref "$prefs" -display "$base.3" -display "$base.2"
expect "no display" 1 "$nodisplay" env -u DISPLAY "$program" -pref ""
expect "a display that is not there" 1 "$nodisplay" "$program" -pref "" -display :4095

# The steps of the start-up and shut-down are the program's trace: on
# standard output only with the preference "debugging" on, the steps before
# the preference is read among them; a step that fails is printed whatever
# the preference says (the display's above, before the preference is read).
# expect_steps NAME WANTED: the last run's standard output holds the lines
# of WANTED ("NAME: done", one a line), or none of the kind when it is
# empty.
expect_steps() {
  local name=$1 wanted=$2 line missing=
  if [[ -z $wanted ]]; then
    grep -E '^[A-Za-z]+: (done|failed)$' "$dir/out" >"$dir/steps" && missing="no step, but $(wc -l <"$dir/steps") of them"
  else
    while IFS= read -r line; do
      grep -qxF -- "$line" "$dir/out" || missing="no line \"$line\""
    done <<<"$wanted"
  fi
  if [[ -n $missing ]]; then
    echo "FAILED $name: $missing on stdout" >&2
    sed 's/^/  stdout: /' "$dir/out" | head -20 >&2
    failed=$((failed + 1))
  else
    echo "ok $name"
    passed=$((passed + 1))
  fi
}
expect_steps "the failed step printed" "WOpenDisplay: failed
  error 1"
expect_launch "a run without debugging" 0 "" 0 "$base.0" "$program" -pref "$prefs" -display "$base.0"
expect_steps "no step printed without debugging" ""
printf '*tmpdir: %s\n*debugging: True\n' "$dir/tmp" >"$dir/debugprefs"
expect_launch "a run with debugging" 0 "" 0 "$base.0" "$program" -pref "$dir/debugprefs" -display "$base.0"
expect_steps "the steps printed with debugging" "WOpenDisplay: done
CfgInit: done
InitDBG: done
AppInitialized: done
AppUninitialized: done
XCloseDisplay: done"

# The command line is read before the display is opened, the same with a
# display and without one: -h and --help print the usage on standard output
# and end with 0; an option the program does not know, or -display or -pref
# without its value, is named on standard error with the usage, and the
# status is 2. Nothing else is printed, and nothing is opened. Each case:
# the status, the line before the usage on standard error (none for the
# usage asked for, which goes to standard output) and the arguments.
usage="usage: quarbit [-display NAME] [-pref FILE] [DOCUMENT...]"
usage_cases=(
  # name | status | the line before the usage | arguments
  "-h|0||-h"
  "--help|0||--help"
  "--help after a document|0||$window_vi --help"
  "an unknown option|2|quarbit: unknown option -x|-x"
  "an unknown option after a document|2|quarbit: unknown option --version|$window_vi --version"
  "-pref without its file|2|quarbit: -pref needs a value|-pref"
  "-display without its name|2|quarbit: -display needs a value|-pref $prefs -display"
)
for c in "${usage_cases[@]}"; do
  IFS='|' read -r name status reason arguments <<<"$c"
  read -r -a args <<<"$arguments"
  if [[ -z $reason ]]; then
    want_out=$usage want_err=
  else
    want_out= want_err="$reason"$'\n'"$usage"
  fi
  for display in "$base.0" ""; do
    label="$name, $([[ -n $display ]] && echo "with a display" || echo "without a display")"
    # A program that took the option for a document would wait in its file
    # dialog: the bound ends it.
    if [[ -n $display ]]; then
      DISPLAY=$display timeout 60 "$program" "${args[@]}" >"$dir/out" 2>"$dir/err"
    else
      env -u DISPLAY timeout 60 "$program" "${args[@]}" >"$dir/out" 2>"$dir/err"
    fi
    got=$?
    if ((got != status)); then
      echo "FAILED $label: status $got, expected $status" >&2
    elif [[ $(cat "$dir/out") != "$want_out" ]]; then
      echo "FAILED $label: standard output is not ${want_out:-empty}" >&2
    elif [[ $(cat "$dir/err") != "$want_err" ]]; then
      echo "FAILED $label: standard error is not ${want_err:-empty}" >&2
    else
      echo "ok $label"
      passed=$((passed + 1))
      continue
    fi
    sed 's/^/  stdout: /' "$dir/out" | head -20 >&2
    sed 's/^/  stderr: /' "$dir/err" | head -20 >&2
    failed=$((failed + 1))
  done
done

# A preference file named that cannot be used: the line names it and why,
# and the program starts with the defaults as it does with a good file.
bad=$dir/badprefs
mkdir -p "$bad/folder.pref"
mkfifo "$bad/fifo.pref"
LC_ALL=C awk 'BEGIN { srand(71); for (i = 0; i < 3000; i++) printf "%c", int(rand() * 256) }' >"$bad/random.pref"
defaults="starting with the defaults"
prefcases=(
  # name | file | reason and what follows it
  "missing|$bad/missing.pref|No such file or directory; $defaults (the file is made when a preference is saved)."
  "folder|$bad/folder.pref|Is a directory; $defaults."
  "FIFO|$bad/fifo.pref|Not a regular file; $defaults."
  "random bytes|$bad/random.pref|No preferences in it; $defaults."
)
for c in "${prefcases[@]}"; do
  IFS='|' read -r name file why <<<"$c"
  expect_launch "-pref $name" 0 "Preference file '$file': $why" 0 "$base.0" \
    "$program" -pref "$file" -display "$base.0"
done

# Documents that cannot be opened, each alone: the status is the error's
# code, and the line names the document with the error's text.
docs=$dir/docs
mkdir -p "$docs"
: >"$docs/empty.vi"
LC_ALL=C awk 'BEGIN { srand(67); for (i = 0; i < 3000; i++) printf "%c", int(rand() * 256) }' >"$docs/random.vi"
head -c 2000 "$window_vi" >"$docs/truncated.vi"
mkdir -p "$docs/folder.vi"
mkfifo "$docs/fifo.vi"
long=$(printf 'a%.0s' $(seq 5000))
notfound="File not found."
norsrc="Resource file not found."
io="Generic file I/O error occurred."
cases=(
  # name | status | document | text | the screens of the file dialogs: the
  # load's asking where the VI is (the truncated VI only), then the launch's
  # asking for a VI once nothing opened
  "missing|7|$docs/missing.vi|$notfound|$base.0"
  "empty|13|$docs/empty.vi|$norsrc|$base.0"
  "random bytes|13|$docs/random.vi|$norsrc|$base.0"
  "truncated VI|13|$docs/truncated.vi|$norsrc|$base.0 $base.0"
  "folder|6|$docs/folder.vi|$io|$base.0"
  "FIFO|6|$docs/fifo.vi|$io|$base.0"
  "5,000-character name|1|$long|A bad argument was passed to a manager function.|$base.0"
)
# The long name is relative: it is refused as it stands, before the working
# folder is put in front of it.
cd "$docs" || exit 1
for c in "${cases[@]}"; do
  IFS='|' read -r name status document text asks <<<"$c"
  expect_launch "$name" "$status" "Could not open '$document': $text" 0 "$asks" \
    "$program" -pref "$prefs" -display "$base.0" "$document"
done
cd - >/dev/null || exit 1

# A document whose load fails shows the load error's alert, which waits for
# its OK button, and names its explanation; several that fail end with the
# first one's status, and each is named (the launch asks for a VI after
# each of these); one that opens keeps the program running.
expect_launch "a VI whose load fails" 7 "Could not open '$unloadable_vi': Could not load connector type map." 1 "$base.0" \
  "$program" -pref "$prefs" -display "$base.0" "$unloadable_vi"
expect_launch "documents that are not there" 7 "Could not open '$docs/doc.vi': $notfound
Could not open '/tmp/other.vi': $notfound" 0 "$base.0" \
  env -C "$docs" "$program" -pref "$prefs" -display "$base.0" "" doc.vi /tmp/other.vi
expect_launch "a folder and a file that is no VI" 6 "Could not open '/tmp': $io
Could not open '$0': $norsrc" 0 "$base.0" "$program" -pref "$prefs" -display "$base.0" /tmp "$0"
# A document whose name begins with "-" is named as a path, not as an option.
expect_launch "a document named -missing.vi" 7 "Could not open '$docs/-missing.vi': $notfound" 0 "$base.0" \
  env -C "$docs" "$program" -pref "$prefs" -display "$base.0" ./-missing.vi
expect_quit "one document opens, another does not" "$base.0" "$(basename "$window_vi")" "Could not open '$docs/missing.vi': $notfound" \
  "$program" -pref "$prefs" -display "$base.0" "$docs/missing.vi" "$window_vi"

# A built application none of whose top-level VIs opens: the load error's
# alert, then the launch's "Top level VI(s) could not be opened.".
expect_launch "a built application whose top-level VI fails" 7 "Could not open '$failing_app/$(basename "$unloadable_vi")': Could not load connector type map." 2 - \
  "$failing_app" -pref "$prefs" -display "$base.0"

echo "$passed passed, $failed failed"
((failed == 0))
