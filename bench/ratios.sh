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
# so. The launch benchmark's reference is Tk's wish, installed here (package
# tk) when missing. A program that fails is named on the standard error with
# the end of its output; the others' ratios are printed all the same, and
# the script's status is then 1.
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
out=$(mktemp -d "${TMPDIR:-/tmp}/ratios.XXXXXX")
trap 'rm -rf "$out"' EXIT
failed=0
for p in "${programs[@]}"; do
  # A benchmark that talks to the X server runs under a private one.
  withx=()
  needs_x "$p" && withx=(tests/withx.sh)
  # JSON, not CSV: the CSV reporter aborts a program whose benchmarks do not
  # all report the same counters.
  if ! "${withx[@]}" build/bench/bench/"$p" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true --benchmark_format=json >"$out/$p.json" 2>"$out/$p.err"; then
    echo "$p: failed; the end of its output:" >&2
    tail -n 5 "$out/$p.err" | sed 's/^/  /' >&2
    failed=1
  fi
done
python3 - "$out" "${programs[@]}" <<'PY'
# Medians of the interleaved repetitions (the one run's time when there is
# a single repetition, which has no median), in seconds whatever unit each
# benchmark reports in, paired by name in the order they first appear.
import json, sys
scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
times, order = {}, []
for program in sys.argv[2:]:
    # A program may print lines of its own beside its results (bench_pause
    # ends with a summary): the first JSON document is taken.
    try:
        with open(f"{sys.argv[1]}/{program}.json") as f:
            text = f.read()
    except OSError:
        continue
    try:
        runs = json.JSONDecoder().raw_decode(text[text.index("{"):])[0].get("benchmarks", [])
    except ValueError:
        if text.strip():  # an empty output is a failure, named above
            print(f"{program}: no whole results", file=sys.stderr)
        continue
    for run in runs:
        median = run.get("aggregate_name") == "median"
        if not (median or run.get("run_type") == "iteration") or run.get("error_occurred"):
            continue
        segments = run["run_name"].split("/")
        sides = [s for s in segments if s in ("project", "reference")]
        if not sides:
            continue
        key = "/".join(s for s in segments if s not in ("project", "reference"))
        if median or (key, sides[0]) not in times:
            times[key, sides[0]] = run["real_time"] * scale[run.get("time_unit", "ns")]
        if key not in order:
            order.append(key)
for key in order:
    project, reference = times.get((key, "project")), times.get((key, "reference"))
    if project is not None and reference:
        print(f"{key}: project/reference = {project / reference:.2f}")
PY
exit "$failed"
