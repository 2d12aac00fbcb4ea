#!/usr/bin/env bash
# Lists 500 generated discs and extracts every file, once through kestrom-tool dsk and once through cpmtools
# (cpmls, and cpmcp once per user area), and prints the time ratio kestrom-tool / cpmtools (target: 1.0 or lower).
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$top/build/release"
count="${1:-500}"
if [ ! -f "$build/build.ninja" ]; then
  flock /tmp/kestrom-build.lock cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
flock /tmp/kestrom-build.lock cmake --build "$build" --target kestrom-tool dsk_bench_discs -- --quiet
tool="$build/cli/kestrom-tool"
work="$build/bench-dsk"
rm -rf "$work"
mkdir -p "$work/discs" "$work/ours" "$work/peer"
"$build/bench/dsk/dsk_bench_discs" "$work/discs" "$count"

now() { date +%s%N; }

start=$(now)
for disc in "$work"/discs/*.dsk; do
  name=$(basename "$disc" .dsk)
  "$tool" dsk ls "$disc" >"$work/ours/$name.txt"
  "$tool" dsk get "$disc" --all "$work/ours/$name"
done
ours=$(( $(now) - start ))

start=$(now)
for disc in "$work"/discs/*.dsk; do
  name=$(basename "$disc" .dsk)
  cpmls -f cpcdata -T edsk "$disc" >"$work/peer/$name.txt" 2>/dev/null
  while read -r line; do
    case "$line" in
      *:) user=${line%:}
          mkdir -p "$work/peer/$name/$user"
          cpmcp -f cpcdata -T edsk "$disc" "$user:*" "$work/peer/$name/$user/" 2>/dev/null ;;
    esac
  done <"$work/peer/$name.txt"
done
peer=$(( $(now) - start ))

# Both sides must have extracted the same bytes (cpmtools writes lower-case names, user 0 in folder 0).
digest() { (cd "$1" && find . -type f ! -name '*.txt' -print0 | xargs -0 -r md5sum | sed 's|/0/|/|' | tr 'A-Z' 'a-z' | sort); }
if ! diff <(digest "$work/ours") <(digest "$work/peer") >/dev/null; then
  echo "dsk benchmark: the two extractions differ" >&2
  exit 1
fi

awk -v ours="$ours" -v peer="$peer" -v count="$count" 'BEGIN {
  printf "dsk: %d discs listed and extracted\n", count
  printf "  kestrom-tool dsk ls + get --all: %.3f s\n", ours / 1e9
  printf "  cpmls + cpmcp per user area:     %.3f s\n", peer / 1e9
  printf "  ratio kestrom-tool / cpmtools:   %.2f (target <= 1.0)\n", ours / peer
}'
