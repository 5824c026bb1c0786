#!/usr/bin/env bash
# Installs the Debian packages the project needs (only when one is missing), then
# configures and builds. Usage: scripts/setup.sh [release|test|plain|bench]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ cmake ninja-build ccache pkgconf clang libclang-rt-14-dev
  libsdl2-dev libx11-dev libimgui-dev libstb-dev libgl-dev libfreetype-dev fonts-dejavu-core
  zlib1g-dev libopenmpt-dev libfluidsynth-dev timgm6mb-soundfont
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libassimp-dev libpng-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg xvfb xauth imagemagick xdotool libgl1-mesa-dri
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

kind="${1:-release}"
case "$kind" in
  release) dir=build;       opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRVX_TESTS=OFF -DMRVX_BENCH=OFF) ;;
  test)    dir=build-test;  opts=(-DCMAKE_BUILD_TYPE=Debug -DMRVX_SANITIZE=ON) ;;
  plain)   dir=build-plain; opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRVX_BENCH=OFF) ;;
  bench)   dir=build-bench; opts=(-DCMAKE_BUILD_TYPE=Release -DMRVX_TESTS=OFF) ;;
  *) echo "setup: unknown build kind '$kind' (release, test, plain or bench)" >&2; exit 2 ;;
esac
[ -n "${CI:-}" ] && opts+=(-DMRVX_WERROR=ON)

cmake -S . -B "$dir" -G Ninja "${opts[@]}" >/dev/null
cmake --build "$dir"
