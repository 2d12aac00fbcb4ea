#!/usr/bin/env bash
# Coverage-guided fuzzing of the file parsers (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer).
#   fuzz.sh --list                names the targets
#   fuzz.sh NAME SECONDS          builds the fuzz build (build/fuzz, clang) and fuzzes NAME for SECONDS
#   fuzz.sh --no-build NAME SECS  the same on an existing build (the tests' short runs)
#   fuzz.sh --seeds               writes the starting corpora again
# Each target starts from files our own writers make (the seed maker) and replays its regression inputs from
# tests/fixtures/fuzz/NAME. Each input has a time-out and the run a memory limit; a finding is saved as
# build/fuzz/fuzz-findings/NAME-crash-... and the run fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${KESTROM_FUZZ_BUILD:-$top/build/fuzz}"

targets() { for source in "$top"/fuzz/fuzz_*.cpp; do basename "$source" .cpp | sed 's/^fuzz_//'; done; }

make_seeds() {
  rm -rf "$build/fuzz-seeds.new"
  "$build/fuzz/kestrom_fuzz_seeds" "$build/fuzz-seeds.new"
  # The BASIC programs of the built-in discs are ours too.
  cp "$top"/res/discs/*/*.bas "$build/fuzz-seeds.new/basic_text/"
  # The engines read the same disc images the disc library writes.
  cp -r "$build/fuzz-seeds.new/dsk" "$build/fuzz-seeds.new/engine_dsk"
  rm -rf "$build/fuzz-seeds"
  mv "$build/fuzz-seeds.new" "$build/fuzz-seeds"
}

build_all() {
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROM_FUZZ=ON >/dev/null
  fi
  # Two cores are shared: builds of this checkout wait for each other.
  flock /tmp/kestrom-build.lock cmake --build "$build" --target kestrom_fuzz_all -- --quiet -j2
}

usage() { echo "usage: fuzz.sh --list | fuzz.sh [--no-build] NAME SECONDS | fuzz.sh --seeds" >&2; exit 2; }

build_first=1
case "${1:-}" in
  --list) targets; exit 0 ;;
  --seeds) make_seeds; exit 0 ;;
  --no-build) build_first=0; shift ;;
  "") usage ;;
esac
[ $# -eq 2 ] || usage
name="$1" seconds="$2"
grep -qx "$name" <<<"$(targets)" || { echo "fuzz.sh: no target \"$name\" (see fuzz.sh --list)" >&2; exit 2; }
[[ "$seconds" =~ ^[0-9]+$ ]] || usage

if [ $build_first -eq 1 ]; then
  build_all
  make_seeds
fi
[ -d "$build/fuzz-seeds" ] || make_seeds

# New inputs go to a working corpus in the build; the seeds and the regression inputs are only read.
corpus="$build/fuzz-corpus/$name"
findings="$build/fuzz-findings"
mkdir -p "$corpus" "$findings"
inputs=("$corpus" "$build/fuzz-seeds/$name")
[ -d "$top/tests/fixtures/fuzz/$name" ] && inputs+=("$top/tests/fixtures/fuzz/$name")

# Targets that write beside their input (write-back, moving a damaged file aside) do it in memory when they can.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -print_final_stats=1 -artifact_prefix="$findings/$name-" "${inputs[@]}"
