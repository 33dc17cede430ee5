#!/usr/bin/env bash
# Tests of the include check (scripts/check_layers.sh): each case builds a
# throwaway git repository with a list of layers, a copy of the check and a
# few sources, and expects the check to pass or to fail at a file and line.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE

# Every tree: three layers and sources that follow the rules, committed; the
# sources of a case are added as new, untracked files.
base_files=(
  'platform/base.h|#pragma once\n#include <stdio.h>'
  'exec/engine.h|#pragma once\n#include "platform/base.h"'
  'exec/engine.cpp|#include "exec/engine.h"\n#include "platform/base.h"'
  'loader/load.h|#pragma once'
  'tests/exec/exectest.h|#pragma once\n#include "exec/engine.h"'
  'tools/vi/vitool.cpp|#include "exec/engine.h"'
)

# name | expected message ("" for a pass) | sources "path|text" separated by " @@ "
cases=(
  'include of an unknown folder|exec/a.cpp:2: includes "gadgets/x.h" of gadgets/|exec/a.cpp|// a\n#include "gadgets/x.h"'
  'include through ..|exec/a.cpp:2: includes "exec/../platform/base.h", a path with a . or .. component|exec/a.cpp|// a\n#include "exec/../platform/base.h"'
  'include through ./|exec/a.cpp:1: includes "./exec/engine.h", a path with a . or .. component|exec/a.cpp|#include "./exec/engine.h"'
  'upward include from a .S file|platform/entry.S:3: includes "exec/engine.h" of layer exec, above layer platform|platform/entry.S|// a\n\n  #  include   "exec/engine.h"'
  'upward include from a .hpp file|exec/a.hpp:2: includes "loader/load.h" of layer loader, above layer exec|exec/a.hpp|#pragma once\n#include"loader/load.h"'
  'upward include in angle brackets|exec/a.cc:1: includes "loader/load.h" of layer loader, above layer exec|exec/a.cc|#include <loader/load.h>'
  'product code including tests/|exec/a.cpp:2: product code of layer exec includes "tests/exec/exectest.h" of tests/|exec/a.cpp|// a\n#include "tests/exec/exectest.h"'
  'product code including tools/|loader/a.inc:1: product code of layer loader includes "tools/vi/vitool.h" of tools/|loader/a.inc|#include "tools/vi/vitool.h"'
  'relative include|exec/a.cpp:2: includes "engine.h" without its folder|exec/a.cpp|// a\n#include "engine.h"'
  'generated header in product code|exec/a.cpp:1: includes the generated "clump.h"|exec/a.cpp|#include "clump.h"'
  'test above its layer|tests/exec/t.cpp:1: includes "loader/load.h" of layer loader, above the tests of exec|tests/exec/t.cpp|#include "loader/load.h"'
  'test fixture above its layer|tests/exec/t.cpp:1: includes the test fixture "tests/loader/lt.h", above the tests of exec|tests/exec/t.cpp|#include "tests/loader/lt.h"'
  'tool above the platform|tools/rsrc/rc.cpp:1: includes "exec/engine.h" of layer exec, above the tools|tools/rsrc/rc.cpp|#include "exec/engine.h"'
  'computed include|exec/a.cpp:1: include of something other than a quoted path|exec/a.cpp|#include ENGINE_HEADER'
  'source in an unknown folder|scripts/gen.c:1: source in folder scripts/|scripts/gen.c|int x;'
  'source in the resources|resources/r.h:1: source in folder resources/|resources/r.h|#pragma once'
  'unchecked source kind|exec/a.cxx:1: source of kind .cxx|exec/a.cxx|#include "loader/load.h"'
  'clean tree||tests/exec/clumps/count.c|#include "clump.h"\n#include "clumpinit.h" @@ tests/loader/t.cpp|#include "loader/load.h"\n#include "exec/engine.h"\n#include "tests/exec/exectest.h"\n#include "fuzz/inputs.h"\n#include <gtest/gtest.h> @@ tests/loader/vi.cpp|#include "top_offsets.h" @@ loader/load.cpp|# include "loader/load.h"\n#include "platform/base.h" // lower\n#include <vector> @@ bench/b.cpp|#include "loader/load.h"\n#include "bench/b.h" @@ exec/notes.txt|#include "loader/load.h"'
)

# A tree with the list, the check and the given "path|text" sources.
make_tree() {
  local dir=$1 spec path
  shift
  mkdir -p "$dir/app" "$dir/scripts"
  printf '# The layers, lowest first.\nplatform\n\n  exec  \n# loader comes next\nloader\n' >"$dir/app/layers.txt"
  cp "$top/scripts/check_layers.sh" "$dir/scripts/"
  for spec in "$@"; do
    path=${spec%%|*}
    mkdir -p "$dir/$(dirname "$path")"
    printf '%b\n' "${spec#*|}" >"$dir/$path"
  done
}

failed=0
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name expected _ <<<"$entry"
  sources=${entry#*|*|}
  dir=$work/case$((n += 1))
  make_tree "$dir" "${base_files[@]}"
  git -C "$dir" -c init.defaultBranch=main init -q
  git -C "$dir" add -A
  git -C "$dir" -c user.name=test -c user.email=test@localhost -c commit.gpgsign=false \
    commit -q --no-verify -m base
  specs=()
  while [[ $sources == *' @@ '* ]]; do specs+=("${sources%% @@ *}"); sources=${sources#* @@ }; done
  specs+=("$sources")
  make_tree "$dir" "${specs[@]}"
  status=0
  output=$(bash "$dir/scripts/check_layers.sh" 2>&1) || status=$?
  if [[ -z $expected ]]; then
    [[ $status == 0 ]] || { echo "FAIL $name: rejected a clean tree:"; echo "$output"; failed=1; }
  elif [[ $status != 1 || $output != *"$expected"* ]]; then
    echo "FAIL $name: expected status 1 and \"$expected\", got status $status:"
    echo "$output"
    failed=1
  fi
done
((failed == 0)) && echo "all $n cases passed"
exit $failed
