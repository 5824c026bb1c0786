#!/usr/bin/env bash
# Desktop tool bar test: starts mrvx on the demo object in an 800 x 600 window on a
# private X server, selects the object, opens the transform bar from the key bar's
# "Add Transf." button, turns record mode on with the "Rec Anim" box and clicks "Add Key":
# the key counter on the bar moves on. Screenshots stay in the output directory.
# Usage: bars.sh <path to mrvx> <output directory>
set -uo pipefail
MRVX="$1"
OUT="$2"
DEMO="$(dirname "$MRVX")/demo.x"
source "$(dirname "$0")/lib.sh"
gui_begin "gui bars"
start_xvfb

start_mrvx "$DEMO"
TRIES=50

# The key bar is 54 pixels high (33 dialog units of 13/8 pixels) along the bottom; its
# controls stand where the template puts them (dialog units times 1.5 across, 1.625 down).
BAR=$((Y + 600 - 54))
at() {  # x y w h in dialog units: the screen point in the middle of that control
  echo $((X + ($1 * 3 + $3 * 3 / 2) / 2)) $((BAR + ($2 * 13 + $4 * 13 / 2) / 8))
}
read -r TRANSF_X TRANSF_Y <<<"$(at 2 17 44 13)"
read -r ADDKEY_X ADDKEY_Y <<<"$(at 264 11 36 10)"
REC_X=$((X + 75 + 8))   # the box of "Rec Anim"
REC_Y=$((BAR + 18 + 8))
# The key counter: "Key" and the number after it.
COUNTER="30 14 $((X + 98)) $((BAR + 36))"

# The bar is drawn across the whole width, below the picture with the demo object.
bar_drawn() {
  [ "$(drawn_size start)" = "800 600" ] && [ "$(lit start 200 200 $((X + 300)) $((Y + 210)))" -gt 2000 ] &&
    [ "$(pixel start $((X + 795)) $((BAR + 28)))" = "$(pixel start $((X + 560)) $((BAR + 28)))" ] &&
    [ "$(pixel start $((X + 795)) $((BAR + 28)))" != "$(pixel start $((X + 400)) $((Y + 300)))" ]
}
shot_until start bar_drawn || fail "the picture with the key bar under it was not drawn"

# Select the object, then open the transform bar from the key bar: a strip of controls
# appears across the top, under the menu.
xdotool mousemove --sync $((X + 400)) $((Y + 310)) click 1
sleep 0.3
TOP="780 40 $((X + 10)) $((Y + 24))"
opened_top() { [ "$(changed start both $TOP)" -gt 3000 ]; }
click_until "$TRANSF_X" "$TRANSF_Y" both opened_top || fail "Add Transf. did not open the transform bar"

# Record mode from the bar's check box (its tick shows), then Add Key: the counter moves
# from 0 to 1.
ticked() { [ "$(changed both before_key 14 14 $((REC_X - 7)) $((REC_Y - 7)))" -gt 10 ]; }
click_until "$REC_X" "$REC_Y" before_key ticked || fail "the Rec Anim box did not tick"
counter_moved() { [ "$(changed before_key after_key $COUNTER)" -gt 10 ]; }
click_until "$ADDKEY_X" "$ADDKEY_Y" after_key counter_moved ||
  fail "Add Key in record mode did not change the key counter ($(changed before_key after_key $COUNTER) pixels)"
# The view has the keyboard back: F5 (front view) changes the camera line of the overlay,
# which now stands below the transform bar (22 + 42 pixels down, then 50 x 0.781).
xdotool key F5
CAM="330x16+$X+$((Y + 102))"
red_text() {  # shot: the red pixels of the camera line
  convert "$OUT/$1.png" -crop "$CAM" +repage -fx 'r > 0.6 && g < 0.3 && b < 0.3 ? 1 : 0' "$OUT/cam-$1.png"
}
front_view() {
  red_text after_key && red_text front &&
    [ "$(compare -metric AE "$OUT/cam-after_key.png" "$OUT/cam-front.png" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1)" -gt 20 ]
}
shot_until front front_view || fail "after the bar's button the view did not take the F5 key"

quit_mrvx
echo "gui bars: passed; screenshots in $OUT"
