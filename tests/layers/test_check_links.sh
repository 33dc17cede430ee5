#!/usr/bin/env bash
# Tests of the link check (scripts/check_links.sh): each case compiles two
# tiny static libraries, of the layers low and high, into a throwaway build
# folder and expects the check to pass or to name the fault.
#   test_check_links.sh [C++ COMPILER, default c++]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cxx=${1:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | expected messages, separated by " && " ("" for a pass) | sources of
# libqblow.a | sources of libqbhigh.a; a library's sources are one object
# file each, separated by " @@ ".
cases=(
  'clean pair|'\
'|int LowHelper(int x) { return x * 2; } @@ #include <cstdio>\nint LowHelper(int);\nint LowValue(int x) { std::puts("low"); return LowHelper(x); }'\
'|int LowValue(int);\nint HighValue(int x) { return LowValue(x) + 1; }'
  'inline functions and template instances in both|'\
'|template <class T> T Twice(T x) { return x + x; }\ninline int Shared(int x) { return x + 1; }\nint (*gLow)(int) = Shared;\nint LowValue(int x) { return Twice(x); }'\
'|template <class T> T Twice(T x) { return x + x; }\ninline int Shared(int x) { return x + 1; }\nint (*gHigh)(int) = Shared;\nint HighValue(int x) { return Twice(x); }'
  'lower layer calling up|libqblow.a (low.o) needs '"'"'HighService(int)'"'"', which only libqbhigh.a of a higher layer defines'\
'|int HighService(int);\nint LowValue(int x) { return HighService(x); }'\
'|int HighService(int x) { return x; }'
  'lower layer reading a higher layer'"'"'s data|libqblow.a (low.o) needs '"'"'gHighCount'"'"', which only libqbhigh.a'\
'|extern int gHighCount;\nint LowValue() { return gHighCount; }'\
'|int gHighCount = 3;'
  'strong symbol in both|'"'"'Twice(int)'"'"' is defined by more than one library: libqblow.a (low.o) and libqbhigh.a (high.o)'\
'|int Twice(int x) { return x + x; }'\
'|int Twice(int x) { return x * 2; }'
  'both faults at once|libqblow.a (low.o) needs '"'"'HighService()'"'"' && '"'"'gCount'"'"' is defined by more than one library'\
'|int HighService();\nint gCount = 1;\nint LowValue() { return HighService(); }'\
'|int gCount;\nint HighService() { return 0; }'
)

# Compiles each " @@ "-separated source of $2 into an object of the library
# of layer $1 in the build folder $3.
make_library() {
  local layer=$1 sources=$2 build=$3 dir objects=() i=0 source object
  dir=$build/$layer
  mkdir -p "$dir"
  while :; do
    source=${sources%% @@ *}
    object=$dir/$layer.o
    ((i == 0)) || object=$dir/$layer$i.o
    printf '%b\n' "$source" | "$cxx" -x c++ -c -O0 -o "$object" -
    objects+=("$object")
    i=$((i + 1))
    [[ $sources == *' @@ '* ]] || break
    sources=${sources#* @@ }
  done
  ar rcs "$dir/libqb$layer.a" "${objects[@]}"
}

failed=0
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected low high <<<"$entry"
  dir=$work/case$((n += 1))
  mkdir -p "$dir/build"
  # The middle layer has no library yet and is skipped.
  printf '# The layers, lowest first.\nlow\nmiddle\nhigh\n' >"$dir/layers.txt"
  make_library low "$low" "$dir/build"
  make_library high "$high" "$dir/build"
  status=0
  output=$(bash "$top/scripts/check_links.sh" "$dir/build" "$dir/layers.txt" 2>&1) || status=$?
  if [[ -z $expected ]]; then
    [[ $status == 0 && -z $output ]] || { echo "FAIL $name: rejected a clean pair:"; echo "$output"; failed=1; }
    continue
  fi
  missing=""
  while :; do
    part=${expected%% && *}
    [[ $output == *"$part"* ]] || missing+=" \"$part\""
    [[ $expected == *' && '* ]] || break
    expected=${expected#* && }
  done
  if [[ $status != 1 || -n $missing ]]; then
    echo "FAIL $name: expected status 1 and$missing, got status $status:"
    echo "$output"
    failed=1
  fi
done
((failed == 0)) && echo "all $n cases passed"
exit $failed
