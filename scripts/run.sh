#!/usr/bin/env bash
# Builds and runs the sample application (examples/counter): its front panel
# opens in a VI window and its indicators count while it runs; its run is
# also reported by debug lines. With arguments, builds the program and the
# examples' VIs (the GPIB example, build/release/examples/gpib/Identify.vi,
# the VISA example, build/release/examples/visa/VisaIdentify.vi, with the
# project's own VISA library, which VXIPNPPATH names when it is not set,
# and the VI server example, build/release/examples/remote/RemoteCount.vi)
# and runs the program with them (-display NAME, -pref FILE,
# documents): their windows need an X display, DISPLAY's or -display's,
# and without one it stops before building.
# Without arguments and without a display in DISPLAY the run takes place on
# a private X server (tests/withx.sh), where scripts/runsample.sh takes the
# picture of the screen, build/screen.png, and ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)) && [[ -z ${DISPLAY:-} && " $* " != *" -display "* ]]; then
  echo "run.sh: no display in DISPLAY and no -display: the program's windows need one (only the sample, run without arguments, runs on a private X server)" >&2
  exit 1
fi
scripts/deps.sh
# The tests are configured (not built) for vidriver, which works the VI's
# window from outside.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=ON >/dev/null
if (($#)); then
  cmake --build build/release --target quarbit qb_gpib_example qb_visa_example qb_remote_example
  export VXIPNPPATH="${VXIPNPPATH:-$PWD/build/release/vxipnp}"
  exec build/release/app/quarbit "$@"
fi
cmake --build build/release --target qb_sample vidriver
if [[ -n ${DISPLAY:-} ]]; then
  exec scripts/runsample.sh build/release
fi
echo "run.sh: no display in DISPLAY: the sample runs on a private X server; its screen goes to build/screen.png"
status=0
tests/withx.sh scripts/runsample.sh build/release build/screen.png || status=$?
if [[ -f build/screen.png ]]; then
  echo "run.sh: the screen after the sample's tenth pass is in build/screen.png"
fi
exit "$status"
