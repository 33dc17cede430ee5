#!/usr/bin/env bash
# Fails when a source file includes a header it may not: one of a higher layer,
# of a folder it does not know, or by a path relative to itself. The layers,
# lowest first, come from app/layers.txt; the test command runs this first.
set -euo pipefail
cd "$(dirname "$0")/.."

list=app/layers.txt
# Headers that the build generates and that are included without a folder:
# the clump header and its initialiser (made from exec/clumpheader), the
# run-time library's records for clump code (made from runtime/clumpheader),
# instrument I/O's GPIB call record and VISA routines (made from
# instruments/clumpheader), the reference nodes' blocks (made from
# server/clumpheader) and the offsets headers that the VI-building tool
# writes. Shell patterns; only tests, benchmarks, tools and C clump sources
# (.c files) may include them.
generated=('clump.h' 'clumpinit.h' '*_offsets.h' 'rtclump.h' 'gpibclump.h' 'visaclump.h' 'serverclump.h')
# Where the tools sit: on the platform; the VI-building tool, which shares the
# VI record's flag header, reaches up to the engine; the built-application
# tool, which writes VI libraries with their layer's routines, up to vilib;
# the Ethernet GPIB controller, which serves the simulated board, up to
# instruments; the project's own VISA library, built from instrument I/O's
# header of the library's interface, up to instruments.
# The sample application (examples/) holds clump sources only.
tools_layer="platform"
tools_vi_layer="exec"
tools_app_layer="vilib"
tools_gpibenet_layer="instruments"
tools_visa_layer="instruments"

[[ -r $list ]] || { echo "$list: cannot read the list of layers" >&2; exit 1; }
generated_re=""
for pattern in "${generated[@]}"; do
  pattern=${pattern//./\\.}
  generated_re+="${generated_re:+|}${pattern//\*/[^/]*}"
done

# Files deleted from the working tree but still in the index include nothing.
git ls-files --cached --others --exclude-standard |
  while IFS= read -r file; do if [[ -e $file ]]; then printf '%s\n' "$file"; fi; done |
  awk -v list="$list" -v generated="^(${generated_re})\$" \
      -v tools_layer="$tools_layer" -v tools_vi_layer="$tools_vi_layer" -v tools_app_layer="$tools_app_layer" \
      -v tools_gpibenet_layer="$tools_gpibenet_layer" -v tools_visa_layer="$tools_visa_layer" '
function fail(file, line, why) {
  printf "%s:%d: %s\n", file, line, why > "/dev/stderr"
  failures++
}
BEGIN {
  while ((status = (getline entry < list)) > 0) {
    entry_line++
    sub(/#.*/, "", entry)
    gsub(/^[ \t]+|[ \t]+$/, "", entry)
    if (entry == "") continue
    if (entry !~ /^[a-z0-9_]+$/ || entry in rank || entry ~ /^(tools|tests|bench|fuzz|examples)$/) {
      fail(list, entry_line, "bad layer name \"" entry "\"")
      continue
    }
    rank[entry] = ++layers
  }
  if (status < 0 || layers == 0) { fail(list, 1, "no layers listed"); exit 1 }
  if (!(tools_layer in rank) || !(tools_vi_layer in rank)) {
    fail(list, 1, "the tools sit on " tools_layer " and " tools_vi_layer ", which are not listed"); exit 1
  }
  split("cpp h c S hpp cc inc", names, " ")
  for (i in names) checked[names[i]] = 1
  # Sources a compiler would take that these rules do not cover.
  split("s asm cxx c++ cp CPP C H hh hxx h++ hp ipp tpp tcc txx inl ixx cppm ccm cxxm c++m m mm i ii", names, " ")
  for (i in names) unchecked[names[i]] = 1
}
{
  file = $0
  n = split(file, part, "/")
  ext = part[n] ~ /\./ ? part[n] : ""
  sub(/.*\./, "", ext)
  if (ext in unchecked) { fail(file, 1, "source of kind ." ext ", which the include check does not cover"); next }
  if (!(ext in checked)) next

  # What the file may include: layers up to limit, and these folders besides.
  top = part[1]; sub_ = n > 2 ? part[2] : ""; own_tests = 0; may_tools = 0; may_own = ""
  if (n < 2) { fail(file, 1, "source at the top of the checkout, outside every known folder"); next }
  if (top in rank) {
    limit = rank[top]; what = "layer " top
  } else if (top == "tools") {
    limit = rank[tools_layer]; what = "the tools (on " tools_layer ")"; may_tools = 1
    if (sub_ == "vi") { limit = rank[tools_vi_layer]; what = "tools/vi (on " tools_vi_layer ")" }
    if (sub_ == "app" && tools_app_layer in rank) { limit = rank[tools_app_layer]; what = "tools/app (on " tools_app_layer ")" }
    if (sub_ == "gpibenet" && tools_gpibenet_layer in rank) {
      limit = rank[tools_gpibenet_layer]; what = "tools/gpibenet (on " tools_gpibenet_layer ")"
    }
    if (sub_ == "visa" && tools_visa_layer in rank) { limit = rank[tools_visa_layer]; what = "tools/visa (on " tools_visa_layer ")" }
  } else if (top == "tests" && sub_ in rank) {
    limit = rank[sub_]; what = "the tests of " sub_; own_tests = 1
  } else if (top == "tests" && sub_ == "tools") {
    limit = rank[tools_vi_layer]; what = "the tests of the tools"; own_tests = 1; may_tools = 1
  } else if (top == "tests") {
    fail(file, 1, "test source outside a folder tests/<layer> or tests/tools"); next
  } else if (top == "bench" || top == "fuzz") {
    limit = layers; what = top; may_tools = 1; may_own = top
  } else if (top == "examples") {
    limit = 0; what = top
  } else {
    fail(file, 1, "source in folder " top "/, which is neither a layer nor tools, tests, bench, fuzz or examples"); next
  }
  may_generated = (top == "tools" || top == "tests" || top == "bench" || ext == "c")

  line = 0
  while ((status = (getline text < file)) > 0) {
    line++
    if (text !~ /^[ \t]*#[ \t]*include/) continue
    rest = text
    sub(/^[ \t]*#[ \t]*include[ \t]*/, "", rest)
    if (rest ~ /^"[^"]*"/) {
      target = substr(rest, 2); sub(/".*/, "", target)
    } else if (rest ~ /^<[^>]*>/) {
      # A system header, unless it names a project folder.
      target = substr(rest, 2); sub(/>.*/, "", target)
      first = target; sub(/\/.*/, "", first)
      if (!(target ~ /\// && (first in rank || first ~ /^(tools|tests|bench|fuzz)$/))) continue
    } else {
      fail(file, line, "include of something other than a quoted path, which cannot be checked")
      continue
    }
    quoted = "\"" target "\""
    m = split(target, comp, "/")
    if (m == 1) {
      if (target !~ generated)
        fail(file, line, "includes " quoted " without its folder; headers are named from the top of the checkout")
      else if (!may_generated)
        fail(file, line, "includes the generated " quoted ", which only tests, bench, tools and C clump sources may")
      continue
    }
    dots = 0
    for (i = 1; i <= m; i++) if (comp[i] == "." || comp[i] == "..") dots = 1
    if (dots) { fail(file, line, "includes " quoted ", a path with a . or .. component"); continue }
    first = comp[1]
    if (first in rank) {
      if (rank[first] > limit) fail(file, line, "includes " quoted " of layer " first ", above " what)
    } else if (first ~ /^(tools|tests|bench|fuzz)$/) {
      if (top in rank)
        fail(file, line, "product code of layer " top " includes " quoted " of " first "/")
      else if (first == "tools" && may_tools)
        ;
      else if (first == "tests" && own_tests) {
        fixture = m > 2 ? comp[2] : ""
        if (fixture in rank) level = rank[fixture]
        else if (fixture == "tools") level = rank[tools_vi_layer]
        else { fail(file, line, "includes " quoted ", outside a folder tests/<layer> or tests/tools"); continue }
        if (level > limit) fail(file, line, "includes the test fixture " quoted ", above " what)
      } else if (first == "fuzz" && own_tests)
        ;  # the builders of inputs that tests share with the fuzz targets
      else if (first == may_own)
        ;
      else
        fail(file, line, what " may not include " quoted " of " first "/")
    } else {
      fail(file, line, "includes " quoted " of " first "/, which is neither a layer nor tools, tests, bench or fuzz")
    }
  }
  if (status < 0) fail(file, 1, "cannot be read")
  close(file)
}
END {
  if (failures) { printf "check_layers: %d include(s) break the layering\n", failures > "/dev/stderr"; exit 1 }
}'
