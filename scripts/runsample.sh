#!/usr/bin/env bash
# Runs the sample application of a build folder, as scripts/run.sh does once
# it has built it, with a copy of its preference file (a run may write back
# to its preference file, which the checkout keeps as it is). The copy and
# the picture's temporary file go to a folder of this run's own, removed
# when it ends, so that runs side by side on one build folder (two test
# runs, say) do not share them.
# Without PICTURE it runs on the display in DISPLAY until it quits. With
# PICTURE (on the private X server of scripts/run.sh or of the tests) it
# runs through vidriver (tests/app/vidriver.cpp): once the VI has made its
# tenth pass (its line that begins "Counter.vi: pass 10", whatever follows)
# and its panel shows the values, a picture of the screen goes to PICTURE
# (PNG), then the VI's window is closed as a window manager closes it, which
# aborts the VI and ends the program (on a machine too slow to close it
# before the VI's last pass, the program has ended by itself); the
# program's lines follow on standard output. The status is the program's,
# or 1 when a step failed.
#   runsample.sh BUILD [PICTURE]
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build=$1
picture=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/runsample.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
pref=$work/counter.pref
cp examples/counter/counter.pref "$pref" || exit 1
run=("$build/examples/counter" -pref "$pref")
if [[ -z $picture ]]; then
  # The program runs as this script's child, so that the folder goes when it
  # has ended: an interrupt from the terminal reaches it as it reaches a
  # program run alone, and a termination or hang-up sent to the script is
  # passed on to it.
  env --default-signal=INT "${run[@]}" 0<&0 &
  program=$!
  trap 'kill -TERM "$program" 2>/dev/null' TERM
  trap 'kill -HUP "$program" 2>/dev/null' HUP
  trap ':' INT
  while wait "$program"; status=$?; kill -0 "$program" 2>/dev/null; do :; done
  exit "$status"
fi
rm -f "$picture"
"$build/tests/app/vidriver" Counter.vi --match '^Counter\.vi: pass 10([^0-9]|$)' --shot "$work/screen.ppm" --close \
  -- "${run[@]}"
status=$?
if [[ -f $work/screen.ppm ]]; then
  pnmtopng "$work/screen.ppm" >"$picture" || echo "runsample.sh: no picture in $picture" >&2
fi
exit "$status"
