#!/bin/sh
# Opens generated collections (zip with packages) in the explorer under a virtual display, in a release build,
# and prints the time to a usable list, the sort and filter times and the peak memory against their targets.
set -e
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build/release}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
flock /tmp/kestrom-build.lock cmake --build "$BUILD" --target explorer_bench >/dev/null
for games in 20000 100000; do
  echo "== $games games"
  ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/bench/explorer/explorer_bench" "$games"
done
