#!/usr/bin/env bash
# A panel printed by the program, as a user gets it on paper, by two routes:
# the program, its VI server on and PostScript printing chosen, opens
# Print.vi, and a VI server client asks it to print the VI's whole panel
# ("Print Panel To Printer"); or it opens PrintDone.vi, the same panel run
# when opened and marked to print at completion, whose run ends at once.
# The print command, run without a shell, keeps the PostScript it reads.
# Ghostscript renders it at 72 dpi, a point a pixel, on one Letter page,
# which shows the panel's framed box on its blue; placed by that box over
# the panel on the screen, the page's pixels are the screen's but for at
# most 1% that differ by more than 64 in a channel from every screen pixel
# within one pixel (a line a point wide may fall on either of two pixels).
# Then SIGTERM quits the program (status 0), and the job has left no file
# in the program's temporary folder.
#   withx.sh printpanel.sh PROGRAM PRINT_VI PRINT_DONE_VI VICLIENT
set -uo pipefail
program=$1
vi=$2
done_vi=$3
client=$4
dir=$(mktemp -d "${TMPDIR:-/tmp}/printpanel.XXXXXX") || exit 1
pid=
route=
finish() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
fail() {
  echo "FAILED ($route) $1" >&2
  sed 's/^/  program: /' "$dir/err" >&2
  exit 1
}
command -v gs >/dev/null || { echo "Ghostscript is not installed: skipped"; exit 0; }

# The print command: the PostScript it reads becomes page.ps once whole.
echo 'cat >"$1.part" && mv "$1.part" "$1"' >"$dir/capture.sh"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$dir/tmp"
cat >"$dir/prefs" <<EOF
*tmpdir: $dir/tmp
*server.tcp.enabled: True
*server.tcp.port: $port
*server.vi.callsEnabled: True
*server.vi.propertiesEnabled: True
*postScriptPrinting: True
*debugging: True
*print.command: bash $dir/capture.sh $dir/page.ps
EOF

# Prints the panel by the route given (server or completion) and checks the
# page against the screen.
print_panel() {
  route=$1
  rm -f "$dir/page.ps" "$dir"/page*.ppm
  local opened=$vi
  [[ $route == completion ]] && opened=$done_vi
  env --default-signal=INT "$program" -pref "$dir/prefs" "$opened" >"$dir/out" 2>"$dir/err" &
  pid=$!
  if [[ $route == server ]]; then
    out=$(python3 "$client" --port "$port" print Print.vi 2>&1) || fail "$out"
  else
    # The page comes as the run ends; the program goes on with the panel.
    for ((i = 0; i < 600; i++)); do
      [[ -e $dir/page.ps ]] && break
      kill -0 "$pid" 2>/dev/null || fail "the program ended"
      sleep 0.1
    done
  fi
  [[ -s $dir/page.ps ]] || fail "the print command got no PostScript"
  gs -q -dSAFER -dBATCH -dNOPAUSE -r72 -sPAPERSIZE=letter -dFIXEDMEDIA -sDEVICE=ppmraw \
    -sOutputFile="$dir/page%d.ppm" "$dir/page.ps" || fail "Ghostscript could not render the page"
  [[ -f $dir/page1.ppm && ! -e $dir/page2.ppm ]] || fail "not one page: $(ls "$dir")"
  python3 - "$dir/page1.ppm" "$dir/screen.ppm" <<'PY' || fail "the page is not the panel"
import subprocess
import sys
import time

def ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:at + 1 + 3 * w * h]

BLUE = bytes((0x33, 0x66, 0xCC))

def blue_box(w, h, rgb):
    """The bounding box of the panel's blue: left, top, right, bottom."""
    xs, ys = [], []
    for y in range(h):
        row = rgb[3 * w * y:3 * w * (y + 1)]
        at = row.find(BLUE)
        while at >= 0 and at % 3:
            at = row.find(BLUE, at + 1)
        if at < 0:
            continue
        last = row.rfind(BLUE)
        while last % 3:
            last = row.rfind(BLUE, 0, last)
        xs += [at // 3, last // 3 + 1]
        ys += [y, y + 1]
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None

def white_corner(w, rgb, box):
    """The top-left of the white inside box: the inside of the panel's framed
    box, the only white on the panel."""
    left, top, right, bottom = box
    for y in range(top, bottom):
        row = rgb[3 * (y * w + left):3 * (y * w + right)]
        at = row.find(b"\xff\xff\xff")
        while at >= 0 and at % 3:
            at = row.find(b"\xff\xff\xff", at + 1)
        if at >= 0:
            return left + at // 3, y
    return None

def shown():
    """The screen once it shows the panel's blue and framed box (the window
    of a VI opened just now may not be drawn yet): width, height, pixels,
    the blue's box and the framed box's corner; the last picture taken
    after a minute."""
    deadline = time.monotonic() + 60
    while True:
        shot = subprocess.run("xwd -root -silent | xwdtopnm", shell=True, capture_output=True).stdout
        with open(sys.argv[2], "wb") as f:
            f.write(shot)
        w, h, rgb = ppm(sys.argv[2])
        box = blue_box(w, h, rgb)
        corner = box and white_corner(w, rgb, box)
        if corner or time.monotonic() > deadline:
            return w, h, rgb, box, corner
        time.sleep(0.2)

pw, ph, page = ppm(sys.argv[1])
assert (pw, ph) == (612, 792), ("page size", pw, ph)
pb = blue_box(pw, ph, page)
sw, sh, screen, sb, sc = shown()
assert pb and sb, ("blue on the page and on the screen", pb, sb)
pc = white_corner(pw, page, pb)
assert pc and sc, ("the framed box on the page and on the screen", pc, sc)
# The page holds the panel's objects and the blue round them; each of its
# pixels is compared with the screen's at the same place from the box's
# inside.
dx, dy = sc[0] - pc[0], sc[1] - pc[1]
assert sb[0] <= pb[0] + dx and pb[2] + dx <= sb[2] and sb[1] <= pb[1] + dy and pb[3] + dy <= sb[3], \
    ("the printed area lies inside the panel shown", pb, sb, pc, sc)
width, height = pb[2] - pb[0], pb[3] - pb[1]
assert width > 100 and height > 40, ("the printed area holds the box", pb)
def near(a, x, y):
    """Whether the screen has the page's pixel at offset a within one pixel
    of (x, y): a line one point wide may fall on either of two pixels."""
    for v in (y - 1, y, y + 1):
        for h in (x - 1, x, x + 1):
            b = 3 * (v * sw + h)
            if all(abs(page[a + c] - screen[b + c]) <= 64 for c in range(3)):
                return True
    return False

differing = 0
for y in range(pb[1], pb[3]):
    for x in range(pb[0], pb[2]):
        if not near(3 * (y * pw + x), x + dx, y + dy):
            differing += 1
assert differing <= width * height // 100, ("pixels that differ", differing, width * height)
print("the page holds the panel's %d x %d points, %d pixels differ" % (width, height, differing))
PY
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  pid=
  ((status == 0)) || fail "the program ended with status $status"
  left=$(find "$dir/tmp" -mindepth 1 | head)
  [[ -z $left ]] || fail "the job left files behind: $left"
  echo "printpanel ($route): ok"
}

print_panel server
print_panel completion
