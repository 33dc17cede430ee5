#!/usr/bin/env bash
# Fails when a layer's library needs a symbol that only a higher layer's
# library defines, or when two of the layers' libraries define one strong
# symbol. The test command runs it on its build folder after the build:
#   scripts/check_links.sh BUILD_FOLDER [LAYERS_LIST, default app/layers.txt]
set -euo pipefail

build=${1:?usage: check_links.sh BUILD_FOLDER [LAYERS_LIST]}
list=${2:-$(dirname "$0")/../app/layers.txt}
[[ -d $build ]] || { echo "check_links: no build folder $build" >&2; exit 1; }
[[ -r $list ]] || { echo "check_links: cannot read the list of layers $list" >&2; exit 1; }

# The layers, lowest first: the list without its comments and blank lines.
mapfile -t layers < <(sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' "$list" | grep -v '^$' || true)
((${#layers[@]} > 0)) || { echo "check_links: $list lists no layers" >&2; exit 1; }

# The library of each layer (libqb<layer>.a); where a build left an older one
# in a folder the library has since left, the newest.
declare -A library=()
while IFS=' ' read -r _ path; do
  name=${path##*/libqb}
  name=${name%.a}
  [[ -n ${library[$name]:-} ]] || library[$name]=$path
done < <(find "$build" -type f -name 'libqb*.a' -printf '%T@ %p\n' | sort -rn)

# One nm per library, each listing headed by "@lib RANK LAYER"; a layer
# without a library yet is skipped.
present=0
for layer in "${layers[@]}"; do [[ -z ${library[$layer]:-} ]] || present=1; done
if ((!present)); then
  echo "check_links: no library of any layer under $build" >&2
  exit 1
fi

report=$(
  for i in "${!layers[@]}"; do
    layer=${layers[$i]}
    lib=${library[$layer]:-}
    [[ -n $lib ]] || continue
    echo "@lib $i $layer"
    nm -g -P "$lib"
  done | awk '
  $1 == "@lib" { rank = $2; lib = "libqb" $3 ".a"; librank[lib] = rank; member = ""; next }
  /\]:$/ { member = $0; sub(/.*\[/, "", member); sub(/\]:$/, "", member); next }
  NF < 2 { next }
  {
    sym = $1; kind = $2
    if (kind == "U") {
      if (!((lib, sym) in need)) need[lib, sym] = member
    } else if (kind != "w" && kind != "v") {
      # Any definition answers a need, weak ones (inline functions, template
      # instances) included; only strong ones may not be defined twice.
      if (!((lib, sym) in defines)) { defines[lib, sym] = 1; definers[sym] = definers[sym] " " lib }
      if (kind ~ /^[TDBRGS]$/ && !((lib, sym) in strong)) {
        strong[lib, sym] = member; strongs[sym] = strongs[sym] " " lib
      }
    }
  }
  END {
    for (key in need) {
      split(key, k, SUBSEP); lib = k[1]; sym = k[2]
      if ((lib, sym) in defines || !(sym in definers)) continue
      n = split(definers[sym], d, " "); higher = ""
      for (i = 1; i <= n; i++) {
        if (librank[d[i]] <= librank[lib]) { higher = ""; break }
        higher = higher (higher == "" ? "" : " and ") d[i]
      }
      if (higher != "")
        printf "%s (%s) needs \x27%s\x27, which only %s of a higher layer defines\n", lib, need[key], sym, higher
    }
    for (sym in strongs) {
      n = split(strongs[sym], d, " ")
      if (n < 2) continue
      where = ""
      for (i = 1; i <= n; i++) where = where (i == 1 ? "" : (i == n ? " and " : ", ")) d[i] " (" strong[d[i], sym] ")"
      printf "\x27%s\x27 is defined by more than one library: %s\n", sym, where
    }
  }' | sort | c++filt
)
if [[ -n $report ]]; then
  sed 's/^/check_links: /' <<<"$report" >&2
  echo "check_links: $(wc -l <<<"$report") problem(s) between the layers' libraries" >&2
  exit 1
fi
