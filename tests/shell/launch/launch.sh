#!/usr/bin/env bash
# The launch of built applications made by qbapp (see CMakeLists.txt), each
# run with a temporary folder of its own that must be empty again at the end:
# no top-level VI and the application template show an alert, which
# ALERTCLICK answers by a click on its OK button as a user does, and quit
# with status 0;
# the top-level VIs open in name order and the others never, and the program
# runs until the window manager closes it; a damaged application is refused;
# the sample application runs its VI to its end on the engine and quits, and
# quitting it while its VI runs aborts the VI (LONG_SAMPLE: the sample built
# with a loop too long to end by itself during the test).
#   withx.sh launch.sh APPS PROGRAM WMDELETE ALERTCLICK SAMPLE LONG_SAMPLE
set -uo pipefail
apps=$1
program=$2
wmdelete=$3
alertclick=$4
sample=$5
long_sample=$6
display=${DISPLAY%.*}.0
dir=$(mktemp -d "${TMPDIR:-/tmp}/launch.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/tmp"
printf '*debugging: True\n*tmpdir: %s\n' "$dir/tmp" >"$dir/prefs"
passed=0 failed=0

fail() {
  echo "FAILED $1: $2" >&2
  sed 's/^/  output: /' "$dir/out" >&2
  failed=$((failed + 1))
}

# check NAME STATUS GOT: the status, then an empty temporary folder.
check() {
  if (($3 != $2)); then
    fail "$1" "status $3, expected $2"
    return 1
  fi
  if [[ -n $(ls -A "$dir/tmp") ]]; then
    fail "$1" "left in the temporary folder: $(ls -A "$dir/tmp")"
    return 1
  fi
  return 0
}

# run NAME STATUS APPLICATION [ARGS...]: runs the application to its end.
run() {
  local name=$1 status=$2 app=$3
  shift 3
  timeout 120 "$app" -pref "$dir/prefs" -display "$display" "$@" >"$dir/out" 2>&1
  check "$name" "$status" $?
}

# run_alert NAME STATUS APPLICATION: runs the application, which shows one
# alert with an OK button before it ends: the alert is clicked away once it
# is on the screen, centred.
run_alert() {
  local name=$1 status=$2 app=$3 pid got
  timeout 120 "$app" -pref "$dir/prefs" -display "$display" >"$dir/out" 2>&1 &
  pid=$!
  if ! "$alertclick" "$display" 1 1 60000 >"$dir/clicks" 2>>"$dir/out"; then
    wait "$pid"
    fail "$name" "no alert answered"
    return 1
  fi
  wait "$pid"
  got=$?
  if ! grep -q ", centred$" "$dir/clicks"; then
    fail "$name" "$(cat "$dir/clicks")"
    return 1
  fi
  check "$name" "$status" $got
}

# run_closed NAME APPLICATION: runs the application and closes its hidden
# top-level window through the window manager's protocol once it has
# printed LINE; status 0 expected. The output of the run before is cleared
# first: the background start may not have truncated it yet when it is first
# searched for LINE.
run_closed() {
  local name=$1 app=$2 line=$3 pid got
  : >"$dir/out"
  timeout 120 "$app" -pref "$dir/prefs" -display "$display" >"$dir/out" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -qF "$line" "$dir/out" && break
    sleep 0.1
  done
  if ! "$wmdelete" "$display" Quarbit 60000 2>>"$dir/out"; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    fail "$name" "its top-level window never appeared"
    return 1
  fi
  wait "$pid"
  got=$?
  check "$name" 0 $got
}

# opened: the members the launch opened, in order.
opened() { sed -n 's/^OpenVILibTopLevel: opening //p' "$dir/out" | tr '\n' ' '; }

ok() {
  echo "ok $1"
  passed=$((passed + 1))
}

if run_alert "no top-level VI" 0 "$apps/none"; then
  if [[ -z $(opened) ]]; then
    ok "no top-level VI"
  else fail "no top-level VI" "a member opened"; fi
fi

if run_alert "the application template" 0 "$apps/template"; then
  ok "the application template"
fi

if run_closed "one top-level VI" "$apps/one" "OpenVILibTopLevel: opening"; then
  if [[ $(opened) == "Bravo.vi " ]]; then ok "one top-level VI"
  else fail "one top-level VI" "opened: $(opened)"; fi
fi

if run_closed "three top-level VIs" "$apps/three" "opening Charlie.vi"; then
  if [[ $(opened) == "Alpha.vi Bravo.vi Charlie.vi " ]]; then ok "three top-level VIs in name order"
  else fail "three top-level VIs" "opened: $(opened)"; fi
fi

if run "the sample application" 0 "$sample"; then
  if grep -qxF "Counter.vi: pass 20, value 400" "$dir/out" && grep -qxF "Counter.vi: stopped after 20 passes" "$dir/out"; then
    ok "the sample application"
  else fail "the sample application" "its VI did not run its 20 passes to the end"; fi
fi

# Quitting while its VI runs: the VI is aborted and the program exits 0.
if run_closed "the sample application, quit while it runs" "$long_sample" "Counter.vi: pass 3,"; then
  if grep -q "^Counter.vi: aborted after" "$dir/out" && ! grep -q "^Counter.vi: stopped after" "$dir/out"; then
    ok "the sample application, quit while it runs"
  else fail "the sample application, quit while it runs" "its VI was not aborted"; fi
fi

# A trailer whose resource offset points past the file, and an application
# cut short inside its resource file.
size=$(stat -c %s "$apps/one")
cp "$apps/one" "$dir/badtrailer"
printf '\377\377\377\360' | dd of="$dir/badtrailer" bs=1 seek=$((size - 4)) conv=notrunc status=none
head -c $((size - 400)) "$apps/one" >"$dir/cut"
tail -c 20 "$apps/one" >>"$dir/cut"
chmod +x "$dir/badtrailer" "$dir/cut"
for damaged in badtrailer cut; do
  timeout 120 "$dir/$damaged" -pref "$dir/prefs" -display "$display" >"$dir/out" 2>&1
  got=$?
  if ((got == 0)); then fail "damaged application ($damaged)" "status 0"
  elif [[ -n $(ls -A "$dir/tmp") ]]; then fail "damaged application ($damaged)" "files left"
  elif ! grep -qxF "Unable to open resource files." "$dir/out"; then fail "damaged application ($damaged)" "no message"
  else ok "damaged application ($damaged)"; fi
done

echo "$passed passed, $failed failed"
((failed == 0))
