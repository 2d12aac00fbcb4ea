#!/usr/bin/env bash
# Runs the 6128 for SECONDS emulated seconds (default 60) as fast as it can in a Release build, silent and with
# the sound chip making samples, and prints both speed factors: emulated time over wall time (targets 40 or
# more silent, 80 or more with sound). The machine is shared with builds, so RUNS runs (default 1) are made and
# the best counts.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/bench"
seconds="${SECONDS_EMULATED:-60}"
runs="${RUNS:-1}"

flock /tmp/kestrom-build.lock sh -c "
  cmake -S '$top' -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROM_TESTS=OFF >/dev/null &&
  cmake --build '$build' --target kestrom-tool -- --quiet"

# The best speed factor of `runs` runs with the extra arguments.
best_factor() {
  local best=0 stats factor
  for ((i = 0; i < runs; ++i)); do
    stats=$("$build/cli/kestrom-tool" engine run --model 6128 --unthrottled --seconds "$seconds" --stats "$@" 2>&1 >/dev/null)
    echo "$stats" >&2
    factor=$(echo "$stats" | awk -F': ' '/^speed factor/ { print $2 }')
    best=$(awk -v a="$best" -v b="$factor" 'BEGIN { print (b > a) ? b : a }')
  done
  echo "$best"
}

silent=$(best_factor)
sound=$(best_factor --sound)
# The same with a tone and noise sounding on all three channels for most of the run.
playing=$(best_factor --sound --type $'10 SOUND 1,142,200,15:SOUND 2,239,200,12:SOUND 4,90,200,10,0,0,9:GOTO 10\nRUN')
echo "engine speed factor (6128, ${seconds} s, best of ${runs}): ${silent}x real time silent (target 40x)," \
  "${sound}x with the sound chip making samples at the Ready prompt (target 80x), ${playing}x with all three" \
  "channels sounding"
