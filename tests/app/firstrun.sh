#!/usr/bin/env bash
# The README's first command, bash scripts/run.sh, without a display, from
# the point where its build is done: scripts/runsample.sh runs this build's
# sample on the test server and takes the screen's picture. The run must
# end with status 0 through the close of the VI's window, before the
# sample's last pass (or, on a machine too slow to close it before then, by
# itself after its last pass); it prints the VI's lines
# and nothing of the program's trace; the picture must show the panel with
# both indicators' digits; the checkout's preference file of the sample must
# be left as it was, with nothing written beside it.
#   withx.sh firstrun.sh SOURCE BUILD
set -uo pipefail
src=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/firstrun.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED $1" >&2
  [[ -n ${2:-} && -f ${2:-} ]] && sed 's/^/  /' "$2" >&2
  failed=$((failed + 1))
}

pref_dir=$src/examples/counter
ls -A "$pref_dir" >"$work/files.before"
sum_before=$(sha256sum <"$pref_dir/counter.pref")

"$src/scripts/runsample.sh" "$build" "$work/screen.png" >"$work/out" 2>&1
status=$?

# The close: Counter.vi aborted before its twentieth pass, which would have
# ended the program by itself; on a machine too slow to close the window
# before then, the program has ended so.
if ((status != 0)); then
  fail "the run ended with status $status" "$work/out"
elif ! grep -q "^Counter\.vi: aborted after 1[0-9] passes$" "$work/out" &&
  ! grep -qx "Counter\.vi: stopped after 20 passes" "$work/out"; then
  fail "the run ended neither through the close of the VI's window nor by itself" "$work/out"
fi
# The VI's lines, and none of the program's trace (its steps, its debug
# lines), which the sample's preferences leave off.
if ! grep -qx "Counter\.vi: pass 10, value 100" "$work/out"; then
  fail "no line of the VI's tenth pass" "$work/out"
elif grep -v -e "^Counter\.vi: " -e "^vidriver: " "$work/out" >"$work/err"; then
  fail "lines other than the VI's" "$work/err"
fi

# The picture: the panel, with digits in both indicators.
if ! python3 "$src/tests/app/panelpicture.py" "$work/screen.png" 2 >"$work/err" 2>&1; then
  fail "the picture does not show the panel's values" "$work/err"
fi

# The checkout's preference file of the sample.
ls -A "$pref_dir" >"$work/files.after"
if [[ $(sha256sum <"$pref_dir/counter.pref") != "$sum_before" ]]; then
  fail "examples/counter/counter.pref was rewritten"
elif ! cmp -s "$work/files.before" "$work/files.after"; then
  diff "$work/files.before" "$work/files.after" >"$work/err"
  fail "files were written beside examples/counter/counter.pref" "$work/err"
fi

((failed == 0)) && echo "ok: the sample ran to its tenth pass, was pictured and closed"
((failed == 0))
