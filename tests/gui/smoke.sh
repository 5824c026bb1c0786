#!/usr/bin/env bash
# Desktop smoke test: starts mrvx in a window on a private X server, checks the menu bar
# and the picture are drawn, adds a point light from the Lights menu, opens a menu, closes
# it with Escape, opens the About box, switches to 640x480 from the View menu and quits.
# Screenshots stay in the output directory for a look.
# Usage: smoke.sh <path to mrvx> <output directory>
set -uo pipefail
MRVX="$1"
OUT="$2"
rm -rf "$OUT"
mkdir -p "$OUT/config" "$OUT/data"

XVFB_PID=""
MRVX_PID=""
cleanup() {
  [ -n "$MRVX_PID" ] && kill -KILL "$MRVX_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "gui smoke: $*" >&2
  [ -f "$OUT/mrvx.log" ] && sed 's/^/mrvx: /' "$OUT/mrvx.log" >&2
  exit 1
}

# A white root, so the window's area stands out in a screenshot.
exec 3>"$OUT/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -wr -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$OUT/display" ] && break; sleep 0.1; done
[ -s "$OUT/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$OUT/display")"

export MRVX_WINDOWED=1 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data"
"$MRVX" >"$OUT/mrvx.log" 2>&1 &
MRVX_PID=$!

WIN=""
for _ in $(seq 100); do
  WIN=$(xdotool search --name '^Morvalendrix$' 2>/dev/null | head -n1)
  [ -n "$WIN" ] && break
  kill -0 "$MRVX_PID" 2>/dev/null || fail "mrvx ended before showing its window"
  sleep 0.1
done
[ -n "$WIN" ] || fail "no window"

geometry() {  # sets X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
}
# Waits until the window has the given size.
wait_size() {
  for _ in $(seq 50); do
    geometry
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && return 0
    sleep 0.1
  done
  fail "window is ${WIDTH}x${HEIGHT}, expected $1x$2"
}
shot() {
  sleep 0.5   # a few frames
  import -window root "$OUT/$1.png" || fail "screenshot $1 failed"
}
pixel() {  # colour of one pixel of a screenshot
  convert "$OUT/$1.png" -format "%[pixel:p{$2,$3}]" info:
}
# Size of what differs from the white root.
drawn_size() {
  convert "$OUT/$1.png" -trim -format '%w %h' info:
}
# Number of pixels that differ between two screenshots inside a rectangle.
changed() {  # shot1 shot2 w h x y
  compare -metric AE -crop "$3x$4+$5+$6" "$OUT/$1.png" "$OUT/$2.png" null: 2>&1 | cut -d' ' -f1
}
# Takes screenshots until the named check holds; false after about 5 seconds.
poll_shot() {  # name check
  for _ in $(seq 25); do
    import -window root "$OUT/$1.png" || fail "screenshot $1 failed"
    "$2" && return 0
    sleep 0.2
  done
  return 1
}
# Number of pixels that are not black inside a rectangle.
lit() {  # shot w h x y
  convert "$OUT/$1.png" -crop "$2x$3+$4+$5" -fill white +opaque black -format '%[fx:int(mean*w*h)]' info:
}
click() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click 1
}

wait_size 800 600
shot start
[ "$(drawn_size start)" = "800 600" ] || fail "drawn area is $(drawn_size start), expected 800 600"
bar=$(pixel start $((X + 700)) $((Y + 10)))
picture=$(pixel start $((X + 400)) $((Y + 300)))
[ "$bar" != "$picture" ] || fail "menu bar and picture have the same colour ($bar)"
[ "$(pixel start $((X + 700)) $((Y + 10)))" != "$(pixel start 5 5)" ] || fail "no menu bar"

# Lights > Point puts a light 10 units before the camera: its white marker shows in the
# middle of the picture. First wait for the grid to be drawn below the horizon.
for _ in $(seq 30); do
  shot before_light
  [ "$(lit before_light 600 200 $((X + 100)) $((Y + 380)))" -gt 2000 ] && break
done
click $((X + 185)) $((Y + 10))
sleep 1
click $((X + 182)) $((Y + 66))
sleep 1   # the menu reads the pointer at its next frame
xdotool mousemove $((X + 700)) $((Y + 500))
shot point_light
n=$(changed before_light point_light 120 120 $((X + 340)) $((Y + 260)))
[ "${n%.*}" -gt 1500 ] || fail "no light marker in the middle of the picture ($n pixels changed)"
marker=$(pixel point_light $((X + 420)) $((Y + 320)))
[ "$marker" = "srgb(255,255,255)" ] || fail "the marker is $marker, expected white"

# The View menu drops down over the picture.
click $((X + 94)) $((Y + 10))
shot view_menu
n=$(changed point_light view_menu 200 280 $((X + 90)) $((Y + 22)))
[ "${n%.*}" -gt 1000 ] || fail "the View menu did not open ($n pixels changed)"

# Escape closes it and goes no further: in the window it would be Full Screen, which
# answers with a message box in the middle.
menu_shut() { n=$(changed point_light "$shot" 200 280 $((X + 90)) $((Y + 22))); [ "${n%.*}" -lt 200 ]; }
menu_open() { n=$(changed point_light "$shot" 200 280 $((X + 90)) $((Y + 22))); [ "${n%.*}" -gt 1000 ]; }
xdotool key Escape
shot=escaped
poll_shot "$shot" menu_shut || fail "Escape did not close the View menu ($n pixels differ)"
n=$(changed point_light escaped 340 160 $((X + 230)) $((Y + 220)))
[ "${n%.*}" -lt 200 ] || fail "Escape went on to the window behind the menu ($n pixels changed)"
click $((X + 94)) $((Y + 10))
shot=view_menu_again
poll_shot "$shot" menu_open || fail "the View menu did not open again ($n pixels changed)"

# 640x480 from the menu: the window and the picture follow the mode.
click $((X + 110)) $((Y + 194))
wait_size 640 480
shot small
[ "$(drawn_size small)" = "640 480" ] || fail "drawn area is $(drawn_size small) after 640x480"

# Help > About mrvx opens the About box in the middle of the screen.
click $((X + 229)) $((Y + 10))
sleep 0.3
click $((X + 250)) $((Y + 86))
shot about
n=$(changed small about 300 200 $((X + 170)) $((Y + 130)))
[ "${n%.*}" -gt 1000 ] || fail "the About box did not open ($n pixels changed)"
click $((X + 417)) $((Y + 304))   # Ok
shot about_closed
n=$(changed small about_closed 300 200 $((X + 170)) $((Y + 130)))
[ "${n%.*}" -lt 200 ] || fail "the About box did not close ($n pixels changed)"

# Closing the window ends the program without a question.
kill -TERM "$MRVX_PID"
for _ in $(seq 100); do kill -0 "$MRVX_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$MRVX_PID" 2>/dev/null && fail "mrvx did not quit"
wait "$MRVX_PID"
code=$?
MRVX_PID=""
[ "$code" = 0 ] || fail "mrvx ended with code $code"
echo "gui smoke: passed; screenshots in $OUT"
