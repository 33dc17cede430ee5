#!/usr/bin/env python3
"""Checks a picture of the screen (PNG) that scripts/runsample.sh took of
the sample's panel: the panel's grey, and at least COUNT white housings on
it (at least 60 pixels wide and 12 high, the panel's grey two pixels out
on either side, which the white menu bar does not have) with digits
(pixels of another colour) in them. Exits 0 when it shows them, else 1
with the reason.
    panelpicture.py PICTURE COUNT"""
import subprocess
import sys

picture, wanted = sys.argv[1], int(sys.argv[2])
converted = subprocess.run(["pngtopnm", picture], capture_output=True)
if converted.returncode != 0:
    sys.exit("not a PNG picture: " + converted.stderr.decode(errors="replace").strip())
data = converted.stdout
magic, width, height, depth, pixels = data.split(maxsplit=4)
width, height = int(width), int(height)
if magic != b"P6" or depth != b"255":
    sys.exit("not a picture of 8-bit channels")
rows = [pixels[r * width * 3:(r + 1) * width * 3] for r in range(height)]
white = b"\xff\xff\xff"
grey = b"\xcc\xcc\xcc"


def pixel(row, col):
    return rows[row][col * 3:col * 3 + 3]


if not any(grey * 20 in row for row in rows):
    sys.exit("no panel grey on the screen")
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
            on_panel = left >= 2 and right + 1 < width and pixel((r + bottom) // 2, left - 2) == grey and \
                pixel((r + bottom) // 2, right + 1) == grey
            if on_panel and bottom + 1 < height and bottom - r + 1 >= 12:
                if not any(h[0] == left and h[2] <= r <= h[3] for h in housings):
                    housings.add((left, right, r, bottom))
            at = row.find(white * 60, right * 3)
        else:
            at = row.find(white * 60, at + 1)
shown = [h for h in housings
         if any(pixel(r, c) != white for r in range(h[2], h[3] + 1) for c in range(h[0], h[1]))]
if len(shown) < wanted:
    sys.exit("%d housing(s) showing digits, of %d found; %d wanted" % (len(shown), len(housings), wanted))
