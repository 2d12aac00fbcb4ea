#!/usr/bin/env bash
# Runs ZEXDOC on the engine's Z80 core and on libz80ex (both Release builds, same CP/M harness), times each as a
# whole process and prints the ratio core/libz80ex (lower is better; the target is 0.5 or lower).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/bench"
zexdoc="${1:-$top/../shared/testdata/z80/zexdoc.com}"
[ -f "$zexdoc" ] || { echo "run.sh: $zexdoc not found" >&2; exit 1; }

flock /tmp/kestrom-build.lock sh -c "
  cmake -S '$top' -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROM_TESTS=OFF >/dev/null &&
  cmake --build '$build' --target bench_z80_core bench_z80_z80ex -- --quiet"

# Runs one program on ZEXDOC; prints its wall time in seconds and checks that every test passed.
timed_run() {
  local name="$1" output="$build/bench/z80/$1.out" start end
  start=$(date +%s.%N)
  "$build/bench/z80/$name" "$zexdoc" >"$output" 2>"$output.stats"
  end=$(date +%s.%N)
  if grep -q ERROR "$output" || ! grep -q "Tests complete" "$output"; then
    echo "run.sh: $name did not pass ZEXDOC (see $output)" >&2
    exit 1
  fi
  awk -v start="$start" -v end="$end" 'BEGIN { printf "%.3f", end - start }'
}

core=$(timed_run bench_z80_core)
peer=$(timed_run bench_z80_z80ex)
printf "ZEXDOC, engine core: %.2f s\n" "$core"
printf "ZEXDOC, libz80ex:    %.2f s\n" "$peer"
awk -v core="$core" -v peer="$peer" 'BEGIN { printf "ratio core/libz80ex: %.3f\n", core / peer }'
