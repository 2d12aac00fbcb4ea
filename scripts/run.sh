#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Kestrom with the given arguments.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kestrom needs a display: no DISPLAY or WAYLAND_DISPLAY is set." >&2
  exit 1
fi

build="$top/build/release"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROM_TESTS=OFF -DKESTROM_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target kestrom -- --quiet
exec "$build/src/kestrom" "$@"
