#!/usr/bin/env bash
# scripts/run.sh with arguments, which runs the program with them, as to the
# display: without one (no DISPLAY and no -display) it says so and stops
# before it installs or builds anything, since the program's windows need
# one; with one it builds and runs the program with the arguments as they
# are. run.sh runs from a copy of the checkout's scripts where the set-up,
# cmake and the program only record how they were called.
#   runscript.sh SOURCE
set -uo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/runscript.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

mkdir -p "$work/checkout/scripts" "$work/checkout/build/release/app" "$work/bin"
cp "$src/scripts/run.sh" "$work/checkout/scripts/"
for stub in checkout/scripts/deps.sh bin/cmake checkout/build/release/app/quarbit; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n' "$(basename "$stub")" "$work/calls" >"$work/$stub"
  chmod +x "$work/$stub"
done

# expect NAME STATUS CALLS MESSAGE ENV... -- ARGUMENT...: run.sh with the
# environment (env's NAME=VALUE or -u NAME) and arguments ends with STATUS,
# having made the calls CALLS (one a line, in order; none when empty) and,
# for a non-empty MESSAGE, written a line that begins with it on stderr.
expect() {
  local name=$1 status=$2 calls=$3 message=$4 got
  shift 4
  local -a environment=()
  while [[ $1 != -- ]]; do
    environment+=("$1")
    shift
  done
  shift
  : >"$work/calls"
  env "${environment[@]}" PATH="$work/bin:$PATH" bash "$work/checkout/scripts/run.sh" "$@" >"$work/out" 2>"$work/err"
  got=$?
  if ((got != status)); then
    echo "FAILED $name: status $got, expected $status" >&2
  elif [[ $(cat "$work/calls") != "$calls" ]]; then
    echo "FAILED $name: the calls were:" >&2
    sed 's/^/  /' "$work/calls" >&2
  elif [[ -n $message ]] && ! grep -q "^$message" "$work/err"; then
    echo "FAILED $name: no line \"$message...\" on stderr" >&2
  else
    echo "ok $name"
    passed=$((passed + 1))
    return
  fi
  sed 's/^/  stderr: /' "$work/err" >&2
  failed=$((failed + 1))
}

build="cmake --build build/release --target quarbit qb_gpib_example qb_visa_example qb_remote_example"
expect "no display" 1 "" "run.sh: no display in DISPLAY and no -display" \
  -u DISPLAY -- -pref examples/gpib/gpib.pref Identify.vi
expect "-display names one" 0 "deps.sh 
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=ON
$build
quarbit -display :7 -pref p Identify.vi" "" -u DISPLAY -- -display :7 -pref p Identify.vi
expect "DISPLAY names one" 0 "deps.sh 
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=ON
$build
quarbit Identify.vi" "" DISPLAY=:7 -- Identify.vi

echo "$passed passed, $failed failed"
((failed == 0))
