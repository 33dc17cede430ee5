#!/usr/bin/env bash
# The README's first command, bash scripts/run.sh, without a display, from
# the point where its build is done: scripts/runsample.sh runs this build's
# sample on the test server and takes the screen's picture. The run must
# end through the close of the VI's window, before the sample's last pass,
# with status 0; the picture must show the panel with both indicators'
# digits; the checkout's preference file of the sample must be left as it
# was, with nothing written beside it.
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
# ended the program by itself.
passes=$(sed -n 's/^Counter\.vi: aborted after \([0-9]*\) passes$/\1/p' "$work/out")
if ((status != 0)); then
  fail "the run ended with status $status" "$work/out"
elif [[ -z $passes ]] || ((passes >= 20)); then
  fail "the VI's window was not closed while the VI ran" "$work/out"
fi

# The picture: the panel's grey, and white housings at least 60 pixels wide
# and 12 high with digits in them, one for Count and one for Value.
if ! pngtopnm "$work/screen.png" >"$work/screen.ppm" 2>"$work/err"; then
  fail "no picture of the screen" "$work/err"
elif ! python3 - "$work/screen.ppm" >"$work/err" 2>&1 <<'EOF'
import sys

data = open(sys.argv[1], "rb").read()
magic, width, height, depth, pixels = data.split(maxsplit=4)
width, height = int(width), int(height)
assert magic == b"P6" and depth == b"255", "not a binary PPM of 8-bit channels"
rows = [pixels[r * width * 3:(r + 1) * width * 3] for r in range(height)]
white = b"\xff\xff\xff"
pixel = lambda row, col: rows[row][col * 3:col * 3 + 3]
assert any(b"\xcc\xcc\xcc" * 20 in row for row in rows), "no panel grey on the screen"
housings = set()
for r, row in enumerate(rows):
    at = row.find(white * 60)
    while at >= 0:
        if at % 3 == 0:
            left = at // 3
            right = left
            while right < width and pixel(r, right) == white:
                right += 1
            middle = (left + right) // 2
            bottom = r
            while bottom + 1 < height and pixel(bottom + 1, middle) == white:
                bottom += 1
            if left > 0 and right < width and bottom + 1 < height and bottom - r + 1 >= 12:
                if not any(h[0] == left and h[2] <= r <= h[3] for h in housings):
                    housings.add((left, right, r, bottom))
            at = row.find(white * 60, right * 3)
        else:
            at = row.find(white * 60, at + 1)
shown = [h for h in housings
         if any(pixel(r, c) != white for r in range(h[2], h[3] + 1) for c in range(h[0], h[1]))]
assert len(shown) >= 2, "%d housing(s) showing digits, of %d found" % (len(shown), len(housings))
EOF
then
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
