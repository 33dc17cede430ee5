#!/usr/bin/env bash
# Builds and runs the sample application (examples/counter), whose run is
# reported by debug lines; with arguments, builds the program and runs it
# with them (-display NAME, -pref FILE, documents). Without a display in
# DISPLAY the run takes place on a private X server (tests/withx.sh), and a
# picture of its screen is written to build/screen.png when the run ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=OFF >/dev/null
if (($#)); then
  cmake --build build/release --target quarbit
  exec build/release/app/quarbit "$@"
fi
cmake --build build/release --target qb_sample
run=(build/release/examples/counter -pref examples/counter/counter.pref)
if [[ -n ${DISPLAY:-} ]]; then
  exec "${run[@]}"
fi
echo "run.sh: no display in DISPLAY: the sample runs on a private X server; its screen goes to build/screen.png"
# The picture is taken on the private server once the program has ended,
# whatever its status, which is the run's.
exec tests/withx.sh bash -c '
  "$@"
  status=$?
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >build/screen.png || echo "run.sh: no picture of the screen" >&2
  exit $status' run "${run[@]}"
