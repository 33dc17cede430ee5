#!/usr/bin/env bash
# Builds the system with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test under CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Layers call down, never up: no folder includes a header of a higher layer.
scripts/check_layers.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON >/dev/null
cmake --build build/test
scripts/check_links.sh build/test
# A locale whose decimal point is a comma, for the number-formatting tests.
if [[ ! -d build/test/locales/de_DE.UTF-8 ]]; then
  mkdir -p build/test/locales
  localedef -i de_DE -f UTF-8 build/test/locales/de_DE.UTF-8 2>/dev/null || true
fi
export LOCPATH="$PWD/build/test/locales:/usr/lib/locale"
# Reports of assertions that tests provoke go to the crash log named after
# USER; name it even where no login set it.
export USER="${USER:-$(id -un)}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300

# The fuzzers: libFuzzer needs clang; a short run from the
# project's corpus (the replay of that corpus is one of the tests above).
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQB_TESTS=OFF -DQB_BENCH=OFF >/dev/null
cmake --build build/fuzz --target fuzz_rsrcmap fuzz_elf fuzz_extcode fuzz_typedesc fuzz_vilib fuzz_flatdata fuzz_dataspace \
  fuzz_linkinfo fuzz_vifile
# A short run of fuzzer NAME for SECONDS from the project's corpus, its new
# finds kept in build/fuzz/corpus-NAME and its log in build/fuzz/fuzz_NAME.log,
# whose end is shown when the run fails. Handles live in the memory manager's
# own region, which this uninstrumented library does not show to the leak
# checker: leaks are checked by the tests, and by the fuzzer only where a
# third word "leaks" asks for it.
fuzz_run() {
  local name=$1 seconds=$2 leaks=${3:-}
  local log=build/fuzz/fuzz_$name.log env=() opts=()
  if [[ $leaks != leaks ]]; then
    env=(ASAN_OPTIONS=detect_leaks=0)
    opts=(-detect_leaks=0)
  fi
  mkdir -p "build/fuzz/corpus-$name"
  env "${env[@]}" "build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" "${opts[@]}" -artifact_prefix=build/fuzz/ \
    "build/fuzz/corpus-$name" "fuzz/corpus/$name" 2>"$log" || { tail -60 "$log"; exit 1; }
  tail -1 "$log"
}

# The resource manager's fuzzer: resource maps and whole resource files.
fuzz_run rsrcmap 30
# The ELF reader's fuzzer (it needs no platform start-up, and its leaks are checked).
fuzz_run elf 20 leaks
# The external-code loader's fuzzer: the reader and the relocatable loader
# (nothing loaded is run).
fuzz_run extcode 20
# The type descriptors' fuzzer: the descriptor check and every walker behind
# it, and stored type heaps loaded for a VI.
fuzz_run typedesc 20
# VI libraries' fuzzer: libraries from memory listed, searched and inflated
# (small members only, in memory), their palettes read, and members decoded.
fuzz_run vilib 20
# Flattened data's fuzzer: both readers on a descriptor and bytes, what they
# read flattened back, and conversion between the old and current forms.
fuzz_run flatdata 20
# Data spaces' fuzzer: data-space types and defaults built, rebuilt and built again.
fuzz_run dataspace 20
# Link information's fuzzer: the reader, the owner's renaming and the
# publishing of owners of every class, the linker's table checked after each.
fuzz_run linkinfo 20
# VI files' fuzzer: images loaded, closed and purged, the linker's table,
# the VIs in memory and the handles checked after each.
fuzz_run vifile 20
