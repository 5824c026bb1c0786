#!/usr/bin/env bash
# Desktop test of loading a model of another format: F4 opens the object chooser, the
# name of an OBJ cube with a red material is typed into it, and the cube, converted on
# the way, stands red in the middle of the picture. Screenshots stay in the output
# directory for a look.
# Usage: import.sh <path to mrvx> <output directory>
set -uo pipefail
MRVX="$1"
OUT="$2"
source "$(dirname "$0")/lib.sh"
gui_begin "gui import" models
cat >"$OUT/models/cube.mtl" <<'MTL'
newmtl red
Kd 1 0 0
MTL
{
  echo "mtllib cube.mtl"
  for z in -3 3; do for y in -3 3; do for x in -3 3; do echo "v $x $y $z"; done; done; done
  echo "usemtl red"
  echo "f 1 3 4 2"; echo "f 5 6 8 7"; echo "f 1 2 6 5"; echo "f 3 7 8 4"; echo "f 1 5 7 3"; echo "f 2 4 8 6"
} >"$OUT/models/cube.obj"
start_xvfb

export MRVX_WINDOWED=1 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data"
# The chooser starts in the working directory.
(cd "$OUT/models" && exec "$MRVX") >"$OUT/mrvx.log" 2>&1 &
MRVX_PID=$!

find_window "$MRVX_PID"
wait_size 800 600
shot_until start drawn start 800 600 || fail "the window was not drawn"
grid_drawn() { [ "$(lit start 600 200 $((X + 100)) $((Y + 380)))" -gt 2000 ]; }
shot_until start grid_drawn || fail "the grid was not drawn"

# Red pixels in the middle of the picture (the overlay's red text stands at the top left).
red() {  # shot
  convert "$OUT/$1.png" -crop "400x300+$((X + 200))+$((Y + 150))" +repage \
    -fx 'r > 0.2 && r > 2 * g && r > 2 * b' -format '%[fx:int(mean * w * h)]' info:
}
[ "$(red start)" -lt 100 ] || fail "red in the picture before anything was loaded"

xdotool key F4
shot_until chooser opened start chooser 400 300 $((X + 200)) $((Y + 150)) || fail "F4 did not open the chooser"
# The chooser stands in the middle of the window; its name field is the third row from
# its bottom.
# A slow build draws a frame or two a second: the name must show before Enter.
typed() { [ "$(changed chooser typed 300 24 $((X + 180)) $((Y + 410)))" -gt 50 ]; }
for _ in 1 2 3; do
  click $((X + 428)) $((Y + 422))
  xdotool key ctrl+a
  xdotool type --delay 20 "cube.obj"
  TRIES=50 shot_until typed typed && break
done
typed || fail "the chooser's name field took no text"
# The field sees keys once a frame: Enter is held across frames, or its press and
# release could fall between two of them.
xdotool keydown Return
sleep 0.5
xdotool keyup Return
has_cube() { [ "$(red "$1")" -gt 2000 ]; }
TRIES=150 shot_until loaded has_cube loaded || fail "no red cube in the picture ($(red loaded) red pixels)"
[ -z "$(ls -A "$OUT/models" | grep -v '^cube\.\(obj\|mtl\)$')" ] || fail "something was written beside the model"

quit_mrvx
echo "gui import: passed; screenshots in $OUT"
