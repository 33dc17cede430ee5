#!/usr/bin/env bash
# Builds and runs the sample application (examples/counter): its front panel
# opens in a VI window and its indicators count while it runs; its run is
# also reported by debug lines. With arguments, builds the program and the
# examples' VIs (the GPIB example, build/release/examples/gpib/Identify.vi,
# the VISA example, build/release/examples/visa/VisaIdentify.vi, with the
# project's own VISA library, which VXIPNPPATH names when it is not set,
# and the VI server example, build/release/examples/remote/RemoteCount.vi)
# and runs the program with them (-display NAME, -pref FILE,
# documents).
# Without a display in DISPLAY the run takes place on a private X server
# (tests/withx.sh): once the VI has counted a few passes a picture of the
# screen goes to build/screen.png, showing the panel with its last values,
# and the program's window is closed as a window manager closes it, which
# aborts the VI and ends the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The tests are configured (not built) for wmdelete, which closes a window
# as a window manager does.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=ON >/dev/null
if (($#)); then
  cmake --build build/release --target quarbit qb_gpib_example qb_visa_example qb_remote_example
  export VXIPNPPATH="${VXIPNPPATH:-$PWD/build/release/vxipnp}"
  exec build/release/app/quarbit "$@"
fi
cmake --build build/release --target qb_sample wmdelete
run=(build/release/examples/counter -pref examples/counter/counter.pref)
if [[ -n ${DISPLAY:-} ]]; then
  exec "${run[@]}"
fi
echo "run.sh: no display in DISPLAY: the sample runs on a private X server; its screen goes to build/screen.png"
# The program runs in the background, its lines copied to the terminal; the
# picture is taken after its tenth pass, then the program's window is
# closed. The status is the program's.
exec tests/withx.sh bash -c '
  out=$(mktemp) || exit 1
  trap "rm -f \"\$out\"" EXIT
  "$@" >"$out" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -q "^Counter.vi: pass 10," "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >build/screen.png || echo "run.sh: no picture of the screen" >&2
  build/release/tests/app/wmdelete "$DISPLAY" Quarbit 5000 || echo "run.sh: the program had ended" >&2
  wait "$pid"
  status=$?
  cat "$out"
  exit $status' run "${run[@]}"
