#!/usr/bin/env bash
# Dumps a generated 200,000-record game table with `kestrom-tool dbf dump` and with shapelib's dbfdump,
# each a few times, and prints the ratio of the best times (kestrom-tool over dbfdump; target <= 1.0).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/release"
records="${1:-200000}"

command -v dbfdump >/dev/null || { echo "dbfdump (package shapelib) is not installed" >&2; exit 1; }
flock /tmp/kestrom-build.lock bash -c "
  [ -f '$build/build.ninja' ] || cmake -S '$top' -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build '$build' --target kestrom-tool dbf_bench_generate >/dev/null"

table="$build/bench/dbf/games.dbf"
"$build/bench/dbf/dbf_bench_generate" "$table" "$records"

best() {  # best wall time in seconds of five runs of "$@" > /dev/null
  local best=""
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    best=$(awk -v b="$best" -v s="$start" -v e="$end" 'BEGIN { t = e - s; if (b == "" || t < b) b = t; print b }')
  done
  echo "$best"
}

ours=$(best "$build/cli/kestrom-tool" dbf dump "$table")
theirs=$(best dbfdump "$table")
awk -v o="$ours" -v t="$theirs" -v n="$records" 'BEGIN {
  printf "%d records: kestrom-tool dbf dump %.3f s, dbfdump %.3f s, ratio %.2f (target <= 1.0)\n", n, o, t, o / t }'
