#!/usr/bin/env bash
# Runs ZEXDOC on the engine's Z80 core and on libz80ex (both Release builds, same CP/M harness), times each as a
# whole process and prints the ratio core/libz80ex (lower is better; the target is 0.4 or lower).
# The machine is shared with builds, so each program runs RUNS times (default 1) and its best time counts; the CPU
# time (user + system) is printed beside the wall time because it suffers less from other work on the machine.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/bench"
zexdoc="${1:-$top/../shared/testdata/z80/zexdoc.com}"
runs="${RUNS:-1}"
[ -f "$zexdoc" ] || { echo "run.sh: $zexdoc not found" >&2; exit 1; }

flock /tmp/kestrom-build.lock sh -c "
  cmake -S '$top' -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROM_TESTS=OFF >/dev/null &&
  cmake --build '$build' --target bench_z80_core bench_z80_z80ex -- --quiet"

# Runs one program on ZEXDOC; prints "wall cpu" in seconds and checks that every test passed.
timed_run() {
  local name="$1" output="$build/bench/z80/$1.out" times
  times=$( { TIMEFORMAT='%R %U %S'; time "$build/bench/z80/$name" "$zexdoc" >"$output" 2>/dev/null; } 2>&1 )
  if grep -q ERROR "$output" || ! grep -q "Tests complete" "$output"; then
    echo "run.sh: $name did not pass ZEXDOC (see $output)" >&2
    exit 1
  fi
  echo "$times" | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }'
}

# Best wall and best CPU time over the runs.
best_of_runs() {
  for ((i = 0; i < runs; ++i)); do timed_run "$1"; done |
    awk 'NR == 1 || $1 < wall { wall = $1 } NR == 1 || $2 < cpu { cpu = $2 } END { print wall, cpu }'
}

read -r core_wall core_cpu < <(best_of_runs bench_z80_core)
read -r peer_wall peer_cpu < <(best_of_runs bench_z80_z80ex)
printf "ZEXDOC, engine core: %7.2f s wall %7.2f s CPU\n" "$core_wall" "$core_cpu"
printf "ZEXDOC, libz80ex:    %7.2f s wall %7.2f s CPU\n" "$peer_wall" "$peer_cpu"
awk -v cw="$core_wall" -v pw="$peer_wall" -v cc="$core_cpu" -v pc="$peer_cpu" \
  'BEGIN { printf "ratio core/libz80ex: %.3f (wall), %.3f (CPU)\n", cw / pw, cc / pc }'
