#!/usr/bin/env bash
# The documentation's examples made with the build's own tools and run as the
# documents say, so that the documents cannot drift from the tools:
#  - the commands of README.md and docs/manual.md (their fenced blocks
#    marked <!-- test: NAME -->): the tools put on the path as "path" says,
#    with the build folder for build/release, then "make-vi" and "make-app"
#    run line by line on a copy of examples/twice/. Each line that starts the program or the built
#    application runs through vidriver, which waits for Twice.vi's first
#    line, types a new number into its control, waits for the line of the
#    new number and closes the window; the program must then end with
#    status 0 after "Twice.vi: stopped".
#  - every VI text of docs/examples/vitext/ through qbvi, VI file and
#    offsets header alike;
#  - the preference file docs/examples/quarbitrc of docs/manual.md read by
#    the program, which starts with it, prints its debug lines, asks for a
#    VI (ALERTCLICK cancels its file dialog from the screen) and quits with
#    status 0;
#  - the sample changed by docs/examples/total.patch as examples/README.md
#    shows: built into an application that runs three passes to the line
#    of its new indicator and ends by itself with status 0;
#  - each change of examples/README.md's "Changing it" (the passes, the
#    pause, the new indicator) made to a copy of the sample and pictured
#    as the README's first command pictures the sample without a display
#    (scripts/runsample.sh): the run ends with status 0 and the picture
#    shows the panel with digits in each indicator, the new one's too.
# Which examples the documents show, and that they are these files, is
# checked by scripts/check_docs.sh.
#   withx.sh docexamples.sh SOURCE BUILD VIDRIVER ALERTCLICK
set -uo pipefail
src=$1
build=$2
driver=$3
alertclick=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/docexamples.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

ok() {
  echo "ok $1"
  passed=$((passed + 1))
}
# fail NAME WHY [FILE]: a failure, with the file's lines when one is given.
fail() {
  echo "FAILED $1: $2" >&2
  [[ -n ${3:-} && -f ${3:-} ]] && sed 's/^/  /' "$3" >&2
  failed=$((failed + 1))
}

# block NAME: the lines of the fenced block marked <!-- test: NAME --> in
# README.md or docs/manual.md.
block() {
  awk -v marker="<!-- test: $1 -->" '
    $0 == marker { state = 1; next }
    state == 1 { state = /^```/ ? 2 : 0; next }
    state == 2 { if (/^```/) exit; print }
  ' "$src/README.md" "$src/docs/manual.md"
}

# run_block NAME STEP...: runs the documents' block NAME in the working folder,
# line by line; a line that starts quarbit or a program of the folder (./)
# runs through vidriver with the steps. Stops at the first line that fails.
run_block() {
  local name=$1 line
  shift
  local -a lines=()
  mapfile -t lines < <(block "$name")
  if ((${#lines[@]} == 0)); then
    fail "$name" "no document has a block marked <!-- test: $name -->"
    return
  fi
  for line in "${lines[@]}"; do
    if [[ $line == quarbit\ * || $line == ./* ]]; then
      eval "\"\$driver\" Twice.vi \"\$@\" -- $line" >"$work/out" 2>&1
      local status=$?
      if ((status != 0)); then
        fail "$name" "\"$line\" ended with status $status" "$work/out"
        return
      fi
      if ! grep -qx "Twice.vi: stopped" "$work/out"; then
        fail "$name" "\"$line\": no line \"Twice.vi: stopped\"" "$work/out"
        return
      fi
    elif ! eval "$line" >"$work/out" 2>&1; then
      fail "$name" "\"$line\" failed" "$work/out"
      return
    fi
  done
  ok "$name"
}

# The tools on the path, as README.md puts them there from build/release.
path_block=$(block path)
if [[ $path_block != *'$PWD/build/release'* ]]; then
  fail path "README.md's block path does not name \$PWD/build/release"
else
  cd "$src" && eval "${path_block//'$PWD/build/release'/$build}"
  for tool in quarbit:app/quarbit qbvi:tools/vi/qbvi clumpcc:tools/clumpcc qbapp:tools/app/qbapp; do
    found=$(command -v "${tool%%:*}")
    if [[ $found != "$build/${tool#*:}" ]]; then
      fail path "${tool%%:*} is \"$found\", not $build/${tool#*:}"
    fi
  done
  ((failed == 0)) && ok path
fi

# Making a VI and building an application, in a folder of the VI's own.
mkdir "$work/twice"
cp "$src/examples/twice/twice.qbvi" "$src/examples/twice/twice.c" "$src/examples/twice/twice.pref" "$work/twice/"
cd "$work/twice" || exit 1
run_block make-vi --wait "Twice.vi: twice 21 is 42" --type 5 --wait "Twice.vi: twice 5 is 10" --close
run_block make-app --wait "Twice.vi: twice 21 is 42" --type 7 --wait "Twice.vi: twice 7 is 14" --close

# The VI texts of docs/vi-text.md.
mkdir "$work/vitext"
for text in "$src"/docs/examples/vitext/*.qbvi; do
  name=$(basename "$text" .qbvi)
  if "$build/tools/vi/qbvi" -o "$work/vitext/$name.vi" -H "$work/vitext/${name}_offsets.h" "$text" \
    >"$work/out" 2>&1; then
    ok "vitext/$name.qbvi"
  else
    fail "vitext/$name.qbvi" "qbvi failed" "$work/out"
  fi
done

# The preference file of docs/manual.md: the program starts with it, asks for a
# VI (there is none to open), quits once that is cancelled and prints debug
# lines.
(cd "$work" && timeout 120 "$build/app/quarbit" -pref "$src/docs/examples/quarbitrc") >"$work/out" 2>&1 &
pid=$!
asked=0
"$alertclick" "$DISPLAY" cancel-file-dialog 60000 2>>"$work/out" && asked=1
wait "$pid"
status=$?
if ((!asked)); then
  fail quarbitrc "the program did not ask for a VI" "$work/out"
elif ((status != 0)); then
  fail quarbitrc "the program did not start and quit with it" "$work/out"
elif ! grep -q "^FINISH EXEC: Completed$" "$work/out"; then
  fail quarbitrc "no debug lines" "$work/out"
else
  ok quarbitrc
fi

# build_sample DIR PASSES PAUSE: the sample's VIs in DIR made with the tools
# as the build makes them, with PASSES passes PAUSE ms apart, into the
# application DIR/build/examples/counter, with vidriver where
# scripts/runsample.sh looks for it in that build folder.
build_sample() {
  local dir=$1
  local -a fields=(-e "field passes \"i32\" = $2" -e "field pause \"i32\" = $3")
  (cd "$dir" && qbvi -H counter_offsets.h "${fields[@]}" counter.qbvi && qbvi -H square_offsets.h square.qbvi &&
    clumpcc -o counter.code counter.c && clumpcc -o square.code square.c &&
    qbvi -o Counter.vi "${fields[@]}" -e 'code "counter.code"' counter.qbvi &&
    qbvi -o Square.vi -e 'code "square.code"' square.qbvi &&
    mkdir -p build/examples build/tests/app &&
    qbapp -o build/examples/counter "$build/app/quarbit" -t Counter.vi Square.vi &&
    ln -s "$driver" build/tests/app/vidriver)
}

# The sample with the indicator that examples/README.md adds.
mkdir "$work/total"
cp "$src"/examples/counter/* "$work/total/"
cd "$work/total" || exit 1
if ! git apply -p1 "$src/docs/examples/total.patch" >"$work/out" 2>&1; then
  fail total.patch "it does not apply to examples/counter/" "$work/out"
elif ! build_sample "$work/total" 3 50 >"$work/out" 2>&1; then
  fail total.patch "the changed sample does not build" "$work/out"
elif ! "$driver" Counter.vi --wait "Counter.vi: pass 3, value 9, total 14" -- build/examples/counter -pref counter.pref \
  >"$work/out" 2>&1; then
  fail total.patch "the changed sample did not run to its end with status 0" "$work/out"
else
  ok total.patch
fi

# The changes of "Changing it", as the document shows them: the number of
# passes and the pause of the sample's line in examples/CMakeLists.txt, and
# total.patch; each with the indicators whose digits its picture shows.
changes=(
  # name | the document's text of the change | passes | pause | patch | indicators
  "passes|qb_add_counter_app(qb_sample counter 100)|100|50||2"
  "pause|qb_add_counter_app(bench_pause_app pause 20 PAUSE 250)|20|250||2"
  "new indicator|git apply --directory=examples/counter docs/examples/total.patch|20|50|total.patch|3"
)
for c in "${changes[@]}"; do
  IFS='|' read -r name text passes pause patch indicators <<<"$c"
  dir=$work/change-${name// /-}
  mkdir "$dir"
  cp "$src"/examples/counter/* "$dir/"
  if ! grep -qF -- "$text" "$src/examples/README.md"; then
    fail "change: $name" "examples/README.md no longer shows \"$text\""
  elif [[ -n $patch ]] && ! (cd "$dir" && git apply -p1 "$src/docs/examples/$patch") >"$work/out" 2>&1; then
    fail "change: $name" "$patch does not apply to examples/counter/" "$work/out"
  elif ! build_sample "$dir" "$passes" "$pause" >"$work/out" 2>&1; then
    fail "change: $name" "the changed sample does not build" "$work/out"
  elif ! "$src/scripts/runsample.sh" "$dir/build" "$dir/screen.png" >"$work/out" 2>&1; then
    fail "change: $name" "the picture step of the first command failed" "$work/out"
  elif ! python3 "$src/tests/app/panelpicture.py" "$dir/screen.png" "$indicators" >"$work/out" 2>&1; then
    fail "change: $name" "the picture does not show the changed panel" "$work/out"
  else
    ok "change: $name"
  fi
  # Each copy holds a copy of the program: gone once looked at.
  rm -rf "$dir"
done

echo "$passed passed, $failed failed"
((failed == 0))
