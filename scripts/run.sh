#!/usr/bin/env bash
# Builds the program and starts it on the demo scene. With no display it runs under
# Xvfb and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
demo=()
[ -f build/demo.scn ] && demo=(build/demo.scn)
shot="$PWD/build/screenshot.png"
export MRVX_SCREENSHOT="$shot"
if [ -n "${DISPLAY:-}" ]; then
  ./build/mrvx "${demo[@]}"
else
  xvfb-run -a -s "-screen 0 1024x768x24" ./build/mrvx "${demo[@]}"
fi
