#!/usr/bin/env bash
# Builds the program and runs it; arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=OFF >/dev/null
cmake --build build/release --target quarbit
exec build/release/app/quarbit "$@"
