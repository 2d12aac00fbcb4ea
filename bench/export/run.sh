#!/bin/sh
# Exports a generated collection of 100,000 games (no packages) in each format with a release build of
# kestrom-tool and prints the time of writing each file against the target of two seconds.
set -e
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build/release}
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
flock /tmp/kestrom-build.lock cmake --build "$BUILD" --target kestrom-tool >/dev/null
GAMES=${GAMES:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD/cli/kestrom-tool" collection generate "$work" "$GAMES" --packages 0 >/dev/null
for format in csv dbf html xml; do
  echo "== $GAMES games as $format"
  "$BUILD/cli/kestrom-tool" collection export "$work/collection" "$work/list.$format" --stats
  ls -l "$work/list.$format" | awk '{print "size: " $5 " bytes"}'
done
