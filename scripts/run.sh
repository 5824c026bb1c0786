#!/usr/bin/env bash
# Builds the program and starts the editor on the demo object. With no display it runs in a
# window under Xvfb for a few seconds, saves a screenshot of the screen and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
demo=(build/demo.x)
shot="$PWD/build/screenshot.png"
if [ -n "${DISPLAY:-}" ]; then
  ./build/mrvx "${demo[@]}"
else
  export MRVX_WINDOWED=1 SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SHOT="$shot"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$@" & pid=$!
    sleep 5
    import -window root "$SHOT"
    kill -TERM "$pid"
    wait "$pid"' run ./build/mrvx "${demo[@]}"
  echo "screenshot: $shot"
fi
