#!/usr/bin/env bash
# Generates an NVG folder of game packages (default 2,000) and converts it into a collection with extraction and
# compression, as the tools page and 'kestrom-tool collection convert' do; prints packages per second
# (target: at least 200 with extraction). Also times the run without extraction.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/release"
count="${1:-2000}"
if [ ! -f "$build/build.ninja" ]; then
  flock /tmp/kestrom-build.lock cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
flock /tmp/kestrom-build.lock cmake --build "$build" --target convert_bench -- --quiet
echo "convert: $count packages, extraction and compression"
"$build/bench/convert/convert_bench" "$count"
echo "convert: $count packages, no extraction"
"$build/bench/convert/convert_bench" "$count" --no-extract
