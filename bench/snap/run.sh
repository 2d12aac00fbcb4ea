#!/usr/bin/env bash
# Times `kestrom-tool collection snap` in a Release build on a generated collection of GAMES games (default 200:
# the two real discs of the shared test data, then programs that draw) without screenshots, with JOBS worker
# processes (default 2), and prints the games per minute over the whole command (target 60 or more).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/bench"
games="${GAMES:-200}"
jobs="${JOBS:-2}"

flock /tmp/kestrom-build.lock sh -c "
  cmake -S '$top' -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROM_TESTS=OFF >/dev/null &&
  cmake --build '$build' --target kestrom-tool -- --quiet"

tool="$build/cli/kestrom-tool"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
discs=()
for disc in cpcrogue romdump; do
  file="$top/../shared/testdata/media/dsk/$disc.dsk"
  [ -f "$file" ] && discs+=(--disc "$file")
done
"$tool" collection generate "$work" "$games" --drawing "${discs[@]}" >/dev/null
rm "$work/snap.zip"  # no game has a screenshot

start=$(date +%s.%N)
"$tool" collection snap "$work/collection" --jobs "$jobs"
end=$(date +%s.%N)
made=$(unzip -l "$work/snap.zip" | grep -c '\.png$' || true)
awk -v games="$games" -v made="$made" -v jobs="$jobs" -v start="$start" -v end="$end" 'BEGIN {
  seconds = end - start
  printf "snap: %d games (%d screenshots) with %d jobs in %.1f s: %.1f games a minute (target 60 or more)\n",
         games, made, jobs, seconds, games * 60 / seconds }'
