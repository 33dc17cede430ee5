#!/usr/bin/env bash
# Fails when a layer includes a header of a layer above it. The layers, lowest
# first; a folder may include its own headers and those of the layers below.
# Tests follow their layer's folder; tools sit on the platform alone, the
# VI-building tool (tools/vi) on the platform and the type layer; a
# benchmark or a fuzz target may reach any layer. The program's entry point
# links the top and may include any layer.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(platform types exec runtime graphics windows objects controls graphs shell server instruments)
entry=windows/main.cpp

rank() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}

bad=0
check() {  # check <file> <rank of the highest layer it may include>
  local file=$1 limit=$2 line target r
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%/*}
    r=$(rank "$target")
    if ((r > limit)); then
      echo "layering: $file includes ${line#*#include } from a higher layer" >&2
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' "$file" || true)
}

while IFS= read -r file; do
  [[ $file == "$entry" ]] && continue
  top=${file%%/*}
  case $top in
    tests) r=$(rank "$(cut -d/ -f2 <<<"$file")"); ((r < 0)) && r=0 ;;
    tools) r=0; [[ $file == tools/vi/* ]] && r=$(rank types) ;;
    bench | fuzz) r=$((${#layers[@]} - 1)) ;;
    *) r=$(rank "$top") ;;
  esac
  ((r >= 0)) && check "$file" "$r"
done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c')
exit $bad
