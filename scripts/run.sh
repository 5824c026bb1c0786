#!/usr/bin/env bash
# Builds the program and starts the editor on the demo scene, which plays in a loop. With no
# display it runs in a window under Xvfb for a few seconds, saves two screenshots of the
# screen a second apart (the scene moves between them) and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
demo=(build/demo.scn)
shot="$PWD/build/screenshot.png"
shot2="$PWD/build/screenshot-1s.png"
if [ -n "${DISPLAY:-}" ]; then
  ./build/mrvx "${demo[@]}"
else
  export MRVX_WINDOWED=1 SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SHOT="$shot" SHOT2="$shot2"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$@" & pid=$!
    sleep 5
    import -window root "$SHOT"
    sleep 1
    import -window root "$SHOT2"
    kill -TERM "$pid"
    wait "$pid"' run ./build/mrvx "${demo[@]}"
  echo "screenshots: $shot $shot2"
fi
