#!/usr/bin/env bash
# Builds the system once with clang, AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer's coverage, runs every test under CTest, then every fuzzer for
# a short while from the same build. Both phases run whatever the other's
# outcome; the status is 1 when either failed, each phase's outcome being
# reported at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Layers call down, never up: no folder includes a header of a higher layer.
scripts/check_layers.sh
# The documents' links resolve and their examples are the files they show.
scripts/check_docs.sh
# A build folder that another compiler configured is made again from scratch.
if [[ -f build/test/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build/test/CMakeCache.txt; then
  rm -rf build/test
fi
# lld links the many sanitized programs several times faster than ld does.
CC=clang CXX=clang++ cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQB_SANITIZE=ON -DQB_FUZZ=ON -DQB_BENCH=OFF -DQB_DEBUG_LINES=ON -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
cmake --build build/test
scripts/check_links.sh build/test
# A locale whose decimal point is a comma, for the number-formatting tests.
if [[ ! -d build/test/locales/de_DE.UTF-8 ]]; then
  mkdir -p build/test/locales
  localedef -i de_DE -f UTF-8 build/test/locales/de_DE.UTF-8 2>/dev/null || true
fi
export LOCPATH="$PWD/build/test/locales:/usr/lib/locale"
# Reports of assertions that tests provoke go to the crash log named after
# USER ("/tmp/qbfail.<USER>"), tens of megabytes of them in one run: the run
# names a log of its own, so that the user's log is left alone, and removes
# it when every test and fuzzer passed (kept for a look when one failed).
export USER="qbtests-$$"
crash_log="/tmp/qbfail.$USER"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
tests_failed=0
# Every test has its time-out (QB_TEST_TIMEOUT, CMakeLists.txt); one without
# would get as long.
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 600 || tests_failed=1

# The fuzzers, each a short run from the project's corpus (the replay of that
# corpus is one of the tests above), "NAME" or "NAME:leaks". Handles live in
# the memory manager's own region: leaks are checked by the tests, and by the
# fuzzer only where ":leaks" asks for it.
fuzzers=(
  # The resource manager's fuzzer: resource maps and whole resource files.
  rsrcmap
  # The ELF reader's fuzzer (it needs no platform start-up, and its leaks are checked).
  elf:leaks
  # The external-code loader's fuzzer: the reader and the relocatable loader,
  # with patch lists written into link areas (nothing loaded is run).
  extcode
  # The type descriptors' fuzzer: the descriptor check and every walker behind
  # it, and stored type heaps loaded for a VI.
  typedesc
  # VI libraries' fuzzer: libraries from memory listed, searched and inflated
  # (small members only, in memory), their palettes read, and members decoded.
  vilib
  # Flattened data's fuzzer: both readers on a descriptor and bytes, what they
  # read flattened back, and conversion between the old and current forms.
  flatdata
  # Data spaces' fuzzer: data-space types and defaults built, rebuilt and built again.
  dataspace
  # Link information's fuzzer: the reader, the owner's renaming and the
  # publishing of owners of every class, the linker's table checked after each.
  linkinfo
  # VI files' fuzzer: images loaded, closed and purged, the linker's table,
  # the VIs in memory and the handles checked after each.
  vifile
  # The image manager's fuzzer: image resources of every kind loaded, their
  # pictures read back, copied and released, the table checked empty.
  image
  # Recorded pictures' fuzzer: pictures played into the recording drawable, a
  # pixmap port and a recording picture, copied and released, the image and
  # pen tables checked after each.
  picture
  # Text records' fuzzer: stored records loaded, laid out in every kind and
  # mode, probed, scrolled and edited, each relayout checked against a full one.
  textrec
  # Stored panels' fuzzer: VIs whose panels come from the input, loaded
  # through the class registry, walked, copied through the clipboard VI and
  # pasted back (every graph, its data laid out and reallocated), every
  # property written with values from the input, closed and purged.
  panelheap
  # Panel scripts' fuzzer: scripts played into new panels of VIs and dialogs,
  # the panels checked, drawn and disposed of, refused scripts leaving nothing.
  panelscript
  # List menus' fuzzer: 'STR#' lists loaded as menus, sized, drawn and given
  # every message, shortcuts, groups, links and tags on arbitrary items.
  menu
  # The unit manager's fuzzer: unit text in both modes, matched and written
  # back, unit descriptors' terms written, and text read as numbers at any offset.
  units
  # The format language's fuzzer: formats checked, values formatted, text
  # scanned and scanned back, spreadsheet text read into arrays and written back.
  format
  # Patterns' fuzzer: pattern text compiled and matched, raw opcode strings
  # matched, and text tokenized with and without a cache (arbitrary caches too).
  pattern
  # Datalogs' fuzzer: files opened with and without their record type, old
  # ones converted, positioned, read, appended to and read back.
  datalog
  # The access lists' fuzzer: entries through both parsers, lists and raw
  # list handles specified, clients and VIs checked on a scripted resolver.
  access
  # GPIB configuration files' fuzzer: files read and parsed, their entries
  # looked up and opened with every connection refused.
  gpibconf
  # An Ethernet GPIB controller's stream through the link's reader and every
  # back-end call's exchange, behind the socket door.
  enetstream
  # Run-time menus' fuzzer: menu files and 'RTMN' resources read, built into
  # menu bars and disposed.
  rtm
  # GPIB strings' fuzzer: address and command strings through both parsers
  # and numbers through MakeAddress, every result range-checked.
  gpibstr
  # VI server messages' fuzzer: a header through the decision, the data
  # through every decoder as server and client, and encoded again.
  vimsg
  # VI server connections' fuzzer: a peer's bytes in pieces through the
  # socket door to a server connection, its table and queue checked.
  viconn
  # Print records' fuzzer: 'PRT ' resources read, validated and laid out
  # for fixture panels, their page geometry checked.
  prtrec
  # Scales' fuzzer: a scale's record, flags and markers from the input,
  # spaced, walked, laid out, hit-tested and mapped.
  scale
  # Graph data's fuzzer: any type and value wired to a graph of any kind,
  # its plots read, mapped, drawn and filled, its points read and found,
  # and drawn by the plot-area driver in every update mode; cursor records
  # hit, snapped, remapped, stepped and drawn.
  graphdata
  # Tables' fuzzer: a table's value, private data and font list drawn in
  # every mode, its cells' rects checked, its properties read and written,
  # clicks, drags and keys sent through the panel's entries.
  table
  # Preferences' fuzzer: a preference file read, the Preferences dialog shown
  # on every page and closed with OK, the file read back to equal settings.
  prefs
  # VI strings' fuzzer: a strings file imported into a fixture VI and walked
  # by the reader, its position and line count checked after each read.
  vistrings
)
# The fuzzers share a budget of wall-clock time: as many run side by side as
# there are cores, in rounds of equal length, each for at least 10 seconds.
# One input that runs for longer than a minute fails the run like a crash:
# it hangs, since an input that takes a second or two alone may take many
# times as long on a busy machine.
fuzz_budget=60
fuzz_input_limit=60
slots=$(nproc)
((slots < ${#fuzzers[@]})) || slots=${#fuzzers[@]}
rounds=$(((${#fuzzers[@]} + slots - 1) / slots))
slots=$(((${#fuzzers[@]} + rounds - 1) / rounds))
seconds=$((fuzz_budget / rounds))
((seconds >= 10)) || seconds=10

# Runs fuzzer NAME for the round's seconds, its new finds kept in
# build/test/fuzz/corpus-NAME, what it finds in build/test/fuzz/NAME-*, and
# its log in build/test/fuzz/fuzz_NAME.log.
fuzz_run() {
  local name=$1 leaks=$2 dir=build/test/fuzz
  local env=() opts=()
  if [[ $leaks != leaks ]]; then
    env=(ASAN_OPTIONS=detect_leaks=0)
    opts=(-detect_leaks=0)
  fi
  mkdir -p "$dir/corpus-$name"
  env "${env[@]}" "$dir/fuzz_$name" -max_total_time="$seconds" -timeout="$fuzz_input_limit" "${opts[@]}" \
    -artifact_prefix="$dir/$name-" "$dir/corpus-$name" "fuzz/corpus/$name" 2>"$dir/fuzz_$name.log"
}

# Waits for one of the running fuzzers and shows the last line of its log,
# or the end of the log when the run failed.
declare -A running=()
fuzz_failed=0
fuzz_reap() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  local name=${running[$pid]} log=build/test/fuzz/fuzz_${running[$pid]}.log
  unset "running[$pid]"
  if ((status == 0)); then
    echo "fuzz_$name: $(tail -1 "$log")"
  else
    echo "fuzz_$name failed (status $status):"
    tail -60 "$log"
    fuzz_failed=1
  fi
}

echo "Fuzzing for ${seconds} s each, ${slots} at a time"
for entry in "${fuzzers[@]}"; do
  while ((${#running[@]} >= slots)); do fuzz_reap; done
  name=${entry%%:*}
  leaks=
  [[ $entry != *:leaks ]] || leaks=leaks
  fuzz_run "$name" "$leaks" &
  running[$!]=$name
done
while ((${#running[@]} > 0)); do fuzz_reap; done

if ((tests_failed)); then
  echo "test.sh: tests failed:"
  sed 's/^[0-9]*:/  /' build/test/Testing/Temporary/LastTestsFailed.log 2>/dev/null || true
else
  echo "test.sh: every test passed"
fi
if ((fuzz_failed)); then
  echo "test.sh: fuzzers failed (named above, each with the end of its log)"
else
  echo "test.sh: every fuzzer ran without a failure"
fi
if ((tests_failed || fuzz_failed)); then
  [[ ! -f $crash_log ]] || echo "test.sh: the crash log $crash_log is kept"
  exit 1
fi
rm -f "$crash_log"
