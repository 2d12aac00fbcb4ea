#!/usr/bin/env bash
# Runs the second engine for SECONDS emulated seconds (default 60) as fast as it can in a Release build: a 6128 at
# its Ready prompt, and a 6128 Plus running the test cartridge of the engine tests (sprite, split screen, soft
# scroll, raster interrupts and DMA all active). Prints both speed factors (target 60 or more each). The machine
# is shared with builds, so RUNS runs (default 1) are made and the best counts.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/bench"
seconds="${SECONDS_EMULATED:-60}"
runs="${RUNS:-1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

flock /tmp/kestrom-build.lock sh -c "
  cmake -S '$top' -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROM_TESTS=OFF >/dev/null &&
  cmake --build '$build' --target kestrom-tool -- --quiet"
z80asm -o "$work/PLUS.BIN" "$top/tests/arnold/programs/plus_features.asm"
"$build/cli/kestrom-tool" cartridge wrap "$work/plus.cpr" "$work/PLUS.BIN"

# The best speed factor of `runs` runs with the extra arguments.
best_factor() {
  local best=0 stats factor
  for ((i = 0; i < runs; ++i)); do
    stats=$("$build/cli/kestrom-tool" engine run --engine arnold --unthrottled --seconds "$seconds" --stats "$@" \
      2>&1 >/dev/null)
    echo "$stats" >&2
    factor=$(echo "$stats" | awk -F': ' '/^speed factor/ { print $2 }')
    best=$(awk -v a="$best" -v b="$factor" 'BEGIN { print (b > a) ? b : a }')
  done
  echo "$best"
}

cpc=$(best_factor --model 6128)
plus=$(best_factor --model 6128plus --cartridge "$work/plus.cpr")
echo "arnold engine speed factor (${seconds} s, best of ${runs}): ${cpc}x real time on a 6128 at Ready," \
  "${plus}x on a 6128 Plus running the test cartridge (target 60x each)"
