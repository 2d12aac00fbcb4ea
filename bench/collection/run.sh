#!/bin/sh
# Opens generated collections of 20,000 games (zip and folder, with and without packages) in a release build
# and prints the time of opening plus building the game model against one second, and the peak memory.
set -e
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build/release}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
flock /tmp/kestrom-build.lock cmake --build "$BUILD" --target collection_bench_open >/dev/null
GAMES=${GAMES:-20000}
for options in "--packages 0" "--folder --packages 0" "--folder" ""; do
  echo "== $GAMES games $options"
  "$BUILD/bench/collection/collection_bench_open" "$GAMES" $options
done
