#!/usr/bin/env bash
# Installs the Debian packages Kestrom needs, only those missing. Usage: deps.sh build|test
set -euo pipefail

# wx-common brings wxrc, which extracts the interface texts for the catalogues; wx3.2-i18n the toolkit's own
# translations of its standard labels.
build_packages=(cmake ninja-build ccache g++ pkg-config gettext zlib1g-dev libminizip-dev liblua5.1-0-dev
  libsdl1.2-dev libcurl4-openssl-dev libpng-dev libwxgtk3.2-dev wx-common wx3.2-i18n libgtest-dev libgmock-dev
  libbenchmark-dev z80asm zip)
# clang and its runtime (libFuzzer and the sanitizers) build the fuzz targets the tests run briefly.
test_packages=(xvfb xauth x11-utils xdotool cpmtools libdsk-utils unzip python3-dbf python3-dbfread shapelib
  libz80ex-dev gzip python3-numpy clang libclang-rt-14-dev)

wanted=("${build_packages[@]}")
[ "${1:-build}" = test ] && wanted+=("${test_packages[@]}")

missing=()
for package in "${wanted[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
