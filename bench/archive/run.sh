#!/usr/bin/env bash
# Extracts every entry of a zip of about 200 MB of generated disc images (made by Info-ZIP zip), once through the
# file-system library and once through unzip -p, and prints the time ratio library / unzip (target: 1.1 or lower).
# The archive is generated into build/release/bench-archive and never committed.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/release"
count="${1:-1100}"
if [ ! -f "$build/build.ninja" ]; then
  flock /tmp/kestrom-build.lock cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
flock /tmp/kestrom-build.lock cmake --build "$build" --target archive_bench_discs archive_bench_extract -- --quiet
work="$build/bench-archive"
zip_file="$work/discs.zip"
if [ ! -f "$zip_file" ] || [ "$(cat "$work/count" 2>/dev/null)" != "$count" ]; then
  rm -rf "$work"
  mkdir -p "$work/discs"
  "$build/bench/archive/archive_bench_discs" "$work/discs" "$count"
  (cd "$work/discs" && zip -q -r ../discs.zip .)
  rm -rf "$work/discs"
  echo "$count" >"$work/count"
fi

now() { date +%s%N; }

# Both must give the same bytes.
if ! cmp -s <("$build/bench/archive/archive_bench_extract" "$zip_file") <(unzip -p "$zip_file"); then
  echo "archive benchmark: the two extractions differ" >&2
  exit 1
fi

start=$(now)
"$build/bench/archive/archive_bench_extract" "$zip_file" >/dev/null
ours=$(( $(now) - start ))

start=$(now)
unzip -p "$zip_file" >/dev/null
peer=$(( $(now) - start ))

size=$(unzip -l "$zip_file" | tail -1 | awk '{print $1}')
awk -v ours="$ours" -v peer="$peer" -v count="$count" -v size="$size" 'BEGIN {
  printf "archive: %d disc images, %.0f MB uncompressed\n", count, size / 1048576
  printf "  file-system library: %.3f s\n", ours / 1e9
  printf "  unzip -p:            %.3f s\n", peer / 1e9
  printf "  ratio library / unzip: %.2f (target <= 1.1)\n", ours / peer
}'
