#!/usr/bin/env bash
# Lists a zip of 400,000 entries with kestrom-tool archive ls and with unzip -l, and prints the peak memory and
# time of each: in the root alone, and spread over 400 folders. A listing keeps only what it prints, so the
# tool's peak is its folder tree (target: under a quarter of a gigabyte).
# The archives are generated into build/release/bench-archive-list and never committed.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/release"
count="${1:-400000}"
if [ ! -f "$build/build.ninja" ]; then
  flock /tmp/kestrom-build.lock cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
flock /tmp/kestrom-build.lock cmake --build "$build" --target archive_bench_entries kestrom-tool -- --quiet
work="$build/bench-archive-list"
mkdir -p "$work"

# Peak resident memory in MB and wall seconds of a command, its output dropped.
measure() {
  /usr/bin/time -f "%M %e" -o "$work/time" "$@" >/dev/null
  awk '{ printf "%7.1f MB %7.2f s", $1 / 1024, $2 }' "$work/time"
}

for folders in 0 400; do
  zip_file="$work/entries-$count-$folders.zip"
  [ -f "$zip_file" ] || "$build/bench/archive/archive_bench_entries" "$zip_file" "$count" "$folders"
  echo "zip of $count entries in $([ "$folders" = 0 ] && echo "the root" || echo "$folders folders"):"
  echo "  kestrom-tool archive ls: $(measure "$build/cli/kestrom-tool" archive ls "$zip_file")"
  echo "  unzip -l:                $(measure unzip -l "$zip_file")"
done
