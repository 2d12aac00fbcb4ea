#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" test

build="$top/build/asan"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROM_SANITIZE=ON >/dev/null
fi
# Other builds of this checkout wait for each other: two cores are shared.
flock /tmp/kestrom-build.lock cmake --build "$build" -- --quiet

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# GUI tests find the display through xvfb-run; the rest need none.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2 "$@"

# The parsers' fuzz targets, built with clang in their own build: each runs a few seconds on its seeds and
# replays its regression inputs.
fuzz_build="$top/build/fuzz"
if [ ! -f "$fuzz_build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROM_FUZZ=ON >/dev/null
fi
flock /tmp/kestrom-build.lock cmake --build "$fuzz_build" --target kestrom_fuzz_all -- --quiet
cd "$fuzz_build"
ctest --output-on-failure -j2 -L fuzz "$@"
