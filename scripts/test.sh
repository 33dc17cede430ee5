#!/usr/bin/env bash
# Builds the system with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test under CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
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
