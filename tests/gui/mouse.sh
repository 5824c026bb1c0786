#!/usr/bin/env bash
# Desktop mouse test: starts mrvx on the demo object in a window on a private X server,
# outlines the object with Bounding Boxes on and a click, turns it with a left drag, moves it with a right drag,
# turns the camera with Ctrl and a left drag and moves it with Ctrl and a right drag.
# During a drag the pointer is pinned to the screen's centre and comes back one pixel
# right of where the drag began. Screenshots stay in the output directory for a look.
# Usage: mouse.sh <path to mrvx> <output directory>
set -uo pipefail
MRVX="$1"
OUT="$2"
DEMO="$(dirname "$MRVX")/demo.x"
source "$(dirname "$0")/lib.sh"
gui_begin "gui mouse"
start_xvfb

start_mrvx "$DEMO"

# Pixels of the red overlay text that differ between two screenshots inside a
# rectangle (the picture behind the text changes as the camera turns).
text_changed() {  # shot1 shot2 w h x y
  local a
  for a in "$1" "$2"; do
    convert "$OUT/$a.png" -crop "$3x$4+$5+$6" +repage -fx 'r > 0.6 && g < 0.3 && b < 0.3 ? 1 : 0' \
      "$OUT/text-$a.png"
  done
  compare -metric AE "$OUT/text-$1.png" "$OUT/text-$2.png" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1
}
TRIES=50   # five seconds for each picture

# The pinned centre: the middle of the 800 x 600 display mode.
CX=$((X + 400))
CY=$((Y + 300))
# The object stands straight ahead, in the middle of the picture below the menu bar.
OX=$((X + 400))
OY=$((Y + 310))
# The object's area of the picture and the overlay's camera line.
OBJ="360 300 $((X + 220)) $((Y + 150))"
CAM="330 16 $X $((Y + 60))"

# The window's whole area is drawn over the white root, the object in its middle.
drawn() {
  [ "$(convert "$OUT/start.png" -trim -format '%w %h' info: 2>/dev/null)" = "800 600" ] &&
    [ "$(lit start 200 200 $((X + 300)) $((Y + 210)))" -gt 2000 ]
}
shot_until start drawn || fail "the picture with the demo object was not drawn"

# A drag: button $1 pressed at the object, the pointer pushed $3 pixels right of the pinned
# centre $2 times (the program puts it back each time), then released.
drag() {  # button times dx
  xdotool mousemove --sync "$OX" "$OY" mousedown "$1"
  sleep 0.2
  for _ in $(seq "$2"); do
    xdotool mousemove "$((CX + $3))" "$CY"
    sleep 0.1
  done
  # While the drag runs, the pointer goes back onto the centre (as soon as the drag
  # timer runs next: a slow build draws few frames a second).
  for _ in $(seq 50); do
    PINNED=$(xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1,\2/')
    [ "$PINNED" = "$CX,$CY" ] && break
    sleep 0.1
  done
  xdotool mouseup "$1"
  sleep 0.3
}

# Pixels of the object's area that are close to white: the selection outline is white.
whites() {  # shot
  convert "$OUT/$1.png" -crop "360x300+$((X + 220))+$((Y + 150))" +repage \
    -fx 'r > 0.85 && g > 0.85 && b > 0.85 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}

# Alt+B with Alt held long enough that the program still sees it down when it reads the
# key (a slow build reads its input a few times a second only).
alt_b() {
  xdotool keydown alt
  sleep 1
  xdotool key b
  sleep 1
  xdotool keyup alt
}

# With Bounding Boxes on (Alt+B), a click selects the object and outlines it in white;
# turned off again, the outline goes. The next drag proves the selection by turning it.
alt_b
xdotool mousemove --sync "$OX" "$OY" click 1
outlined() { [ "$(whites outline)" -gt $(( $(whites start) + 300 )) ]; }
shot_until outline outlined || fail "no white outline around the clicked object ($(whites start) -> $(whites outline) white pixels)"
alt_b
plain_again() { [ "$(whites plain)" -lt $(( $(whites start) + 50 )) ]; }
shot_until plain plain_again || fail "the outline stayed after Bounding Boxes went off ($(whites plain) white pixels)"

drag 1 25 40
[ "$PINNED" = "$CX,$CY" ] || fail "during the left drag the pointer was at $PINNED, not on the centre $CX,$CY"
back_at_start() {
  BACK=$(xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1,\2/')
  [ "$BACK" = "$((OX + 1)),$OY" ]
}
for _ in $(seq 50); do back_at_start && break; sleep 0.1; done
back_at_start || fail "after the drag the pointer came back at $BACK, not $((OX + 1)),$OY"
turned_shows() { [ "$(changed start turned $OBJ)" -gt 1500 ]; }
shot_until turned turned_shows || fail "the left drag did not turn the object ($(changed start turned $OBJ) pixels changed)"
[ "$(text_changed start turned $CAM)" -lt 5 ] || fail "turning the object moved the camera"

# A right drag moves it to the right: more of it lies in the right half than before
# (the half is wide enough to hold it wherever the drag takes it).
right_half() { lit "$1" 400 300 $((X + 400)) $((Y + 160)); }
drag 3 25 40
moved_shows() { [ "$(right_half moved)" -gt $(( $(right_half turned) + 1500 )) ]; }
shot_until moved moved_shows ||
  fail "the right drag did not move the object right ($(right_half turned) -> $(right_half moved) lit pixels)"

# Ctrl with a left drag turns the camera in place: the picture turns, the camera's
# position line stays as it is.
xdotool keydown ctrl
drag 1 15 40
xdotool keyup ctrl
camera_turned() { [ "$(changed moved camera_turned $OBJ)" -gt 1500 ]; }
shot_until camera_turned camera_turned || fail "Ctrl and a left drag did not turn the camera"
[ "$(text_changed moved camera_turned $CAM)" -lt 5 ] || fail "turning the camera changed its position line"

# Ctrl with a right drag moves the camera: its position line changes.
xdotool keydown ctrl
drag 3 15 40
xdotool keyup ctrl
camera_moved() { [ "$(text_changed camera_turned camera_moved $CAM)" -gt 20 ]; }
shot_until camera_moved camera_moved || fail "Ctrl and a right drag did not change the camera's position line"

quit_mrvx
echo "gui mouse: passed; screenshots in $OUT"
