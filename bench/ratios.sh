#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and prints, for every pair
# of a project routine and its reference, one line:
#   name: project/reference = R
# A pair is two benchmarks whose names differ only in one path segment,
# "project" or "reference" (e.g. "qsort/random/project" and
# "qsort/random/reference"); R is the ratio of their median real times over
# interleaved repetitions. Arguments select benchmark programs by name
# (default: every bench_* program); QB_BENCH_REPS sets the repetitions.
# Programs that include the X door or the window layer's start-up, or say
# that they need an X server, run under tests/withx.sh; so do those that
# include a benchmark header (bench/*.h) which includes the X door or says
# so. The launch benchmark's
# reference is Tk's wish, installed here (package tk) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if ! command -v wish >/dev/null; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends tk >/dev/null
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_TESTS=OFF -DQB_BENCH=ON >/dev/null
cmake --build build/bench >/dev/null
reps=${QB_BENCH_REPS:-7}
programs=("$@")
if ((${#programs[@]} == 0)); then
  for p in build/bench/bench/bench_*; do [[ -x $p ]] && programs+=("$(basename "$p")"); done
fi
# Whether the benchmark program's source says that it needs an X server:
# by its own includes or marker line, or through a benchmark header of its
# own that includes the X door or carries the marker (the window layer's
# start-up alone does not count there: bench/benchstart.h includes it for
# programs that start only the platform).
needs_x() {
  local src=bench/$1.cpp header
  grep -qE '^(#include "(graphics/xdoor|graphics/xerror|windows/wstartup)\.h"|// Needs an X server\.)' "$src" 2>/dev/null &&
    return 0
  for header in $(sed -nE 's|^#include "(bench/[a-z_]+\.h)".*|\1|p' "$src" 2>/dev/null); do
    grep -qE '^(#include "(graphics/xdoor|graphics/xerror)\.h"|// Needs an X server\.)' "$header" 2>/dev/null && return 0
  done
  return 1
}
for p in "${programs[@]}"; do
  # A benchmark that talks to the X server runs under a private one.
  withx=()
  needs_x "$p" && withx=(tests/withx.sh)
  "${withx[@]}" build/bench/bench/"$p" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null
done | awk -F, '
  # CSV rows: "name",iterations,real_time,cpu_time,time_unit,...; keep medians.
  {
    name = $1; gsub(/"/, "", name)
    if (name !~ /_median$/) next
    sub(/_median$/, "", name)
    n = split(name, seg, "/"); side = ""; key = ""
    for (i = 1; i <= n; i++) {
      if (seg[i] == "project" || seg[i] == "reference") { side = seg[i]; continue }
      key = key (key == "" ? "" : "/") seg[i]
    }
    if (side == "") next
    t[key, side] = $3
    if (!(key in seen)) { seen[key] = 1; order[++count] = key }
  }
  END {
    for (i = 1; i <= count; i++) {
      k = order[i]
      if ((k, "project") in t && (k, "reference") in t && t[k, "reference"] > 0)
        printf "%s: project/reference = %.2f\n", k, t[k, "project"] / t[k, "reference"]
    }
  }'
