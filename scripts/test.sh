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
cmake --build build/fuzz --target fuzz_rsrcmap fuzz_elf fuzz_extcode fuzz_typedesc fuzz_vilib fuzz_flatdata fuzz_dataspace
mkdir -p build/fuzz/corpus-rsrcmap
# Handles live in the memory manager's own region, which this uninstrumented
# library does not show to the leak checker: leaks are checked by the tests.
ASAN_OPTIONS=detect_leaks=0 build/fuzz/fuzz/fuzz_rsrcmap -max_total_time=30 -detect_leaks=0 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus-rsrcmap fuzz/corpus/rsrcmap 2>build/fuzz/fuzz_rsrcmap.log || { tail -60 build/fuzz/fuzz_rsrcmap.log; exit 1; }
tail -1 build/fuzz/fuzz_rsrcmap.log

# The ELF reader's fuzzer, the same way (it needs no platform start-up).
mkdir -p build/fuzz/corpus-elf
build/fuzz/fuzz/fuzz_elf -max_total_time=20 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus-elf fuzz/corpus/elf 2>build/fuzz/fuzz_elf.log || { tail -60 build/fuzz/fuzz_elf.log; exit 1; }
tail -1 build/fuzz/fuzz_elf.log

# The external-code loader's fuzzer: the reader and the relocatable loader
# (nothing loaded is run).
mkdir -p build/fuzz/corpus-extcode
ASAN_OPTIONS=detect_leaks=0 build/fuzz/fuzz/fuzz_extcode -max_total_time=20 -detect_leaks=0 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus-extcode fuzz/corpus/extcode 2>build/fuzz/fuzz_extcode.log || { tail -60 build/fuzz/fuzz_extcode.log; exit 1; }
tail -1 build/fuzz/fuzz_extcode.log

# The type descriptors' fuzzer: the descriptor check and every walker behind
# it, and stored type heaps loaded for a VI.
mkdir -p build/fuzz/corpus-typedesc
ASAN_OPTIONS=detect_leaks=0 build/fuzz/fuzz/fuzz_typedesc -max_total_time=20 -detect_leaks=0 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus-typedesc fuzz/corpus/typedesc 2>build/fuzz/fuzz_typedesc.log || { tail -60 build/fuzz/fuzz_typedesc.log; exit 1; }
tail -1 build/fuzz/fuzz_typedesc.log

# VI libraries' fuzzer: libraries from memory listed, searched and inflated
# (small members only, in memory), their palettes read, and members decoded.
mkdir -p build/fuzz/corpus-vilib
ASAN_OPTIONS=detect_leaks=0 build/fuzz/fuzz/fuzz_vilib -max_total_time=20 -detect_leaks=0 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus-vilib fuzz/corpus/vilib 2>build/fuzz/fuzz_vilib.log || { tail -60 build/fuzz/fuzz_vilib.log; exit 1; }
tail -1 build/fuzz/fuzz_vilib.log

# Flattened data's fuzzer: both readers on a descriptor and bytes, what they
# read flattened back, and conversion between the old and current forms.
mkdir -p build/fuzz/corpus-flatdata
ASAN_OPTIONS=detect_leaks=0 build/fuzz/fuzz/fuzz_flatdata -max_total_time=20 -detect_leaks=0 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus-flatdata fuzz/corpus/flatdata 2>build/fuzz/fuzz_flatdata.log || { tail -60 build/fuzz/fuzz_flatdata.log; exit 1; }
tail -1 build/fuzz/fuzz_flatdata.log

# Data spaces' fuzzer: data-space types and defaults built, rebuilt and built again.
mkdir -p build/fuzz/corpus-dataspace
ASAN_OPTIONS=detect_leaks=0 build/fuzz/fuzz/fuzz_dataspace -max_total_time=20 -detect_leaks=0 -artifact_prefix=build/fuzz/ \
  build/fuzz/corpus-dataspace fuzz/corpus/dataspace 2>build/fuzz/fuzz_dataspace.log || { tail -60 build/fuzz/fuzz_dataspace.log; exit 1; }
tail -1 build/fuzz/fuzz_dataspace.log
