#!/usr/bin/env bash
# Checks the documentation against the checkout: README.md, docs/*.md and
# examples/README.md. Fails when
#  - a relative link names a file or folder that does not exist, or a
#    heading (#anchor) that the linked document does not have;
#  - a fenced example block (``` ... ```) does not follow a marker that
#    says what it shows, on the line before it:
#      <!-- file: PATH -->  the block is the whole file PATH
#      <!-- part: PATH -->  the block's lines stand in PATH, in a row
#      <!-- test: NAME -->  the block is run by the documentation test
#                           (tests/app/docexamples.sh), which names it
#    PATH is taken from the top of the checkout;
#  - a block is not what its marker says;
#  - a document with a "## Contents" list does not link there to each of
#    its later headings (## and ###);
#  - the manual page docs/quarbit.1 draws a warning from man, lacks one of
#    its sections, or its synopsis is not the usage line of docs/manual.md.
# Blocks indented by four spaces (commands, usage lines) are not examples
# and are not checked. The test command runs this check.
#   check_docs.sh
set -euo pipefail
cd "$(dirname "$0")/.."

docs=(README.md docs/*.md examples/README.md)
test_script=tests/app/docexamples.sh
manpage=docs/quarbit.1
status=0

awk -v test_script="$test_script" '
function fail(file, line, why) {
  printf "%s:%d: %s\n", file, line, why > "/dev/stderr"
  failures++
}
function exists(path) { return system("test -e \"" path "\"") == 0 }
# The whole text of a file, each line ended by a line break; "" and
# *missing set when it cannot be read.
function slurp(path,    text, line, status) {
  text = ""
  while ((status = (getline line < path)) > 0) text = text line "\n"
  close(path)
  missing = status < 0
  return text
}
# The anchor a heading gets: lower case, without the characters that are
# not letters, digits, blanks, "-" or "_", blanks made "-".
function slug(heading) {
  heading = tolower(heading)
  gsub(/[^a-z0-9 _-]/, "", heading)
  gsub(/ /, "-", heading)
  return heading
}
# The folder of a path, with its "/", or "" at the top.
function folder(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/)) : "" }
# The path without its "." and "dir/.." components.
function tidy(path,    n, part, i, depth, kept, out) {
  n = split(path, part, "/")
  depth = 0
  for (i = 1; i <= n; i++) {
    if (part[i] == "." || part[i] == "") continue
    if (part[i] == ".." && depth > 0 && kept[depth] != "..") { depth--; continue }
    kept[++depth] = part[i]
  }
  out = ""
  for (i = 1; i <= depth; i++) out = out (i > 1 ? "/" : "") kept[i]
  return out == "" ? "." : out
}
BEGIN {
  tests = slurp(test_script)
  if (missing) { fail(test_script, 1, "cannot be read"); exit 1 }
}
FNR == 1 {
  in_block = 0; marker = ""; previous = ""; in_contents = 0
  # The anchors of this document, for links into it.
  while ((getline text < FILENAME) > 0)
    if (text ~ /^#+ /) { sub(/^#+ /, "", text); anchors[FILENAME, slug(text)] = 1 }
  close(FILENAME)
}
{
  line = $0
  if (in_block) {
    if (line ~ /^```[ \t]*$/) {
      in_block = 0
      if (kind == "file" && block != target_text)
        fail(FILENAME, start, "the block is not the file " target " as it is")
      else if (kind == "part" && index("\n" target_text, "\n" block) == 0)
        fail(FILENAME, start, "the block'"'"'s lines do not stand in a row in " target)
    } else {
      block = block line "\n"
    }
    next
  }
  if (line ~ /^```/) {
    in_block = 1; start = FNR; block = ""; kind = ""
    if (previous ~ /^<!-- (file|part|test): [^ ]+ -->$/) {
      kind = previous; sub(/^<!-- /, "", kind); sub(/:.*/, "", kind)
      target = previous; sub(/^<!-- [a-z]+: /, "", target); sub(/ -->$/, "", target)
      if (kind == "test") {
        if (index(tests, "block " target "\n") == 0 && index(tests, "block " target " ") == 0)
          fail(FILENAME, FNR, "no block " target " in " test_script)
      } else {
        target_text = slurp(target)
        if (missing) fail(FILENAME, FNR, target ": no such file")
        if (missing) kind = ""
      }
    } else {
      fail(FILENAME, FNR, "an example block without a marker (file:, part: or test:) on the line before it")
    }
    previous = line
    next
  }
  previous = line
  # Headings, and the links of a "## Contents" list to them.
  if (line ~ /^#+ /) {
    in_contents = line == "## Contents"
    if (line ~ /^###? / && !in_contents) {
      heading = line; sub(/^#+ /, "", heading)
      headings[FILENAME, slug(heading)] = FNR
    }
    if (in_contents) has_contents[FILENAME] = 1
  } else if (in_contents) {
    text = line
    while (match(text, /\]\(#[^)]*\)/)) {
      listed[FILENAME, substr(text, RSTART + 3, RLENGTH - 4)] = 1
      text = substr(text, RSTART + RLENGTH)
    }
  }
  # Links, outside code spans.
  text = line
  gsub(/`[^`]*`/, "", text)
  while (match(text, /\]\([^)]*\)/)) {
    link = substr(text, RSTART + 2, RLENGTH - 3)
    text = substr(text, RSTART + RLENGTH)
    if (link ~ /^[a-z]+:/) continue
    anchor = ""
    if (link ~ /#/) { anchor = link; sub(/^[^#]*#/, "", anchor); sub(/#.*/, "", link) }
    path = link == "" ? FILENAME : tidy(folder(FILENAME) link)
    if (!exists(path)) { fail(FILENAME, FNR, "link to " link ", which does not exist"); continue }
    if (anchor != "") links[FILENAME, FNR, path, anchor] = 1
  }
}
END {
  for (key in links) {
    split(key, part, SUBSEP)
    if (!((part[3], part[4]) in anchors)) fail(part[1], part[2], "link to #" part[4] ", a heading " part[3] " does not have")
  }
  for (key in headings) {
    split(key, part, SUBSEP)
    if ((part[1] in has_contents) && !(key in listed))
      fail(part[1], headings[key], "the heading #" part[2] " is not in the document'"'"'s Contents")
  }
  if (failures) printf "check_docs.sh: %d fault(s)\n", failures > "/dev/stderr"
  exit failures ? 1 : 0
}
' "${docs[@]}" || status=1

# The manual page, as man shows it at 80 columns.
man_fault() {
  echo "$manpage: $1" >&2
  status=1
}
if ! command -v man >/dev/null; then
  man_fault "man is not installed (scripts/deps.sh installs it)"
else
  shown=$(MANWIDTH=80 man --warnings -l "$manpage" 2>"${TMPDIR:-/tmp}/check_docs.$$") || man_fault "man cannot show it"
  warnings=$(cat "${TMPDIR:-/tmp}/check_docs.$$")
  rm -f "${TMPDIR:-/tmp}/check_docs.$$"
  [[ -z $warnings ]] || man_fault "man warns: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" <<<"$shown" || man_fault "no section $section"
  done
  # The synopsis against the manual's usage line, letter case and blanks aside.
  synopsis=$(awk '/^SYNOPSIS$/ { getline; print; exit }' <<<"$shown" | tr -s ' ' | sed 's/^ //' | tr '[:upper:]' '[:lower:]')
  usage=$(awk '/^    quarbit / { sub(/^    /, ""); print; exit }' docs/manual.md | tr '[:upper:]' '[:lower:]')
  [[ -n $usage && $synopsis == "$usage" ]] ||
    man_fault "the synopsis \"$synopsis\" is not the usage line of docs/manual.md, \"$usage\""
fi
exit "$status"
