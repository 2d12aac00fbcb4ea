#!/usr/bin/env bash
# Runs the 6128 for SECONDS emulated seconds (default 60) as fast as it can in a Release build and prints the
# speed factor: emulated time over wall time (the target is 40 or more). The machine is shared with builds, so
# RUNS runs (default 1) are made and the best counts.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/bench"
seconds="${SECONDS_EMULATED:-60}"
runs="${RUNS:-1}"

flock /tmp/kestrom-build.lock sh -c "
  cmake -S '$top' -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROM_TESTS=OFF >/dev/null &&
  cmake --build '$build' --target kestrom-tool -- --quiet"

best=0
for ((i = 0; i < runs; ++i)); do
  stats=$("$build/cli/kestrom-tool" engine run --model 6128 --unthrottled --seconds "$seconds" --stats 2>&1 >/dev/null)
  echo "$stats"
  factor=$(echo "$stats" | awk -F': ' '/^speed factor/ { print $2 }')
  best=$(awk -v a="$best" -v b="$factor" 'BEGIN { print (b > a) ? b : a }')
done
echo "engine speed factor (6128, ${seconds} s, best of ${runs}): ${best}x real time (target 40x)"
