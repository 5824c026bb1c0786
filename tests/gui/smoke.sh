#!/usr/bin/env bash
# Desktop smoke test: starts mrvx in a window on a private X server, checks the menu bar
# and the picture are drawn, adds a point light from the Lights menu, opens a menu and
# closes it with Escape, opens the About box, switches to 640x480 from the View menu and
# quits. Screenshots stay in the output directory for a look.
# Every wait is a bounded poll for what the next step needs; menu entries are found in
# the picture, since where they land depends on the font.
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

source "$(dirname "$0")/lib.sh"
start_xvfb

export MRVX_WINDOWED=1 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data"
"$MRVX" >"$OUT/mrvx.log" 2>&1 &
MRVX_PID=$!

find_window "$MRVX_PID"

pixel() {  # colour of one pixel of a screenshot
  convert "$OUT/$1.png" -format "%[pixel:p{$2,$3}]" info:
}
# Size of what differs from the white root.
drawn_size() {
  convert "$OUT/$1.png" -trim -format '%w %h' info: 2>/dev/null
}
click() {
  xdotool mousemove --sync "$1" "$2" click 1
}
# Clicks at (x, y), then takes screenshot $3 until the command after it succeeds; a click
# that a busy machine let pass unseen is repeated, three times at most.
click_until() {  # x y shot command...
  local x="$1" y="$2"
  shift 2
  for _ in 1 2 3; do
    click "$x" "$y"
    TRIES=25 shot_until "$@" && return 0
  done
  return 1
}
size_is() {  # w h
  geometry
  [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]
}
# Runs of positions along one axis of a rectangle of a screenshot where some pixel stands
# out from the colour at (bx, by) (by more than 60 levels in a channel: menus let the
# picture behind show faintly), gaps of up to $8 pixels bridged: one "start end" per line,
# relative to the rectangle.
runs() {  # shot w h x y axis(x|y) "bx,by" gap
  local bg
  bg=$(convert "$OUT/$1.png" -depth 8 -format "%[fx:int(255*p{$7}.r)],%[fx:int(255*p{$7}.g)],%[fx:int(255*p{$7}.b)]" info:)
  convert "$OUT/$1.png" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- |
    awk -v axis="$6" -v bg="$bg" -v gap="$8" -v len="$([ "$6" = x ] && echo "$2" || echo "$3")" '
      function off(a, b) { return a > b + 60 || b > a + 60 }
      BEGIN { split(bg, k, ",") }
      NR > 1 {
        c = $2; gsub(/[()]/, "", c); split(c, v, ",")
        if (off(v[1], k[1]) || off(v[2], k[2]) || off(v[3], k[3])) {
          split($1, p, "[,:]"); on[(axis == "x") ? p[1] : p[2]] = 1
        }
      }
      END {
        start = -1
        for (i = 0; i <= len; i++) {
          if (on[i]) { if (start < 0) start = i; last = i }
          else if (start >= 0 && i - last > gap) { print start, last; start = -1 }
        }
        if (start >= 0) print start, last
      }'
}
# Screen x of the start and of the middle of the n-th label of the menu bar (the bar's
# border is no label).
bar_label() {  # shot width n
  local r
  r=$(runs "$1" $(($2 - 40)) 12 "$X" $((Y + 4)) x "$((X + $2 - 10)),$((Y + 10))" 6 | awk '$2 - $1 >= 4' | sed -n "${3}p")
  [ -n "$r" ] || fail "menu bar label $3 not found"
  set -- $r
  echo $((X + $1)) $((X + ($1 + $2) / 2))
}
# Screen y of the middle of the n-th entry of a menu that hangs from the label starting
# at screen x $2 (separators are lines of a pixel or two, entries rows of text). The
# menu may take a frame or two to show all its entries: screenshot $1 is taken again
# until the entry is there.
menu_entry_y() {  # shot label_left n
  local top=$((Y + 22)) r=""
  for _ in $(seq 50); do
    r=$(runs "$1" 80 400 $(($2 + 4)) "$top" y "$(($2 + 2)),$((top + 2))" 2 | awk '$2 - $1 >= 5' | sed -n "${3}p")
    [ -n "$r" ] && break
    sleep 0.1
    shot "$1"
  done
  [ -n "$r" ] || fail "entry $3 of the menu at x $2 not found"
  set -- $r
  echo $((top + ($1 + $2) / 2))
}

wait_size 800 600
drawn() {  # shot w h: the window's whole area is drawn, the bar apart from the picture
  local bar
  bar=$(pixel "$1" $((X + $2 - 20)) $((Y + 10)))
  [ "$(drawn_size "$1")" = "$2 $3" ] && [ "$bar" != "$(pixel "$1" $((X + $2 / 2)) $((Y + $3 / 2)))" ] &&
    [ "$bar" != "$(pixel "$1" 5 5)" ]
}
shot_until start drawn start 800 600 ||
  fail "drawn area is $(drawn_size start), expected 800 600 with a menu bar over the picture"

opened() {  # shot1 shot2 w h x y: more than 1000 pixels changed there
  local n
  n=$(changed "$@")
  [ "${n%.*}" -gt 1000 ]
}

# Lights (fifth label) > Point (third entry) puts a light 10 units before the camera: its
# white marker shows in the middle of the picture. First wait for the grid below the horizon.
grid_drawn() { [ "$(lit before_light 600 200 $((X + 100)) $((Y + 380)))" -gt 2000 ]; }
shot_until before_light grid_drawn || fail "the grid was not drawn"
read -r LIGHTS_LEFT LIGHTS_X < <(bar_label before_light 800 5) || exit 1
LIGHTS_LEFT=$((LIGHTS_LEFT - 8))
click_until "$LIGHTS_X" $((Y + 10)) lights_menu opened before_light lights_menu 160 120 "$LIGHTS_LEFT" $((Y + 22)) ||
  fail "the Lights menu did not open"
ENTRY_Y=$(menu_entry_y lights_menu "$LIGHTS_LEFT" 3) || exit 1
marker_shown() { opened before_light point_light 120 120 $((X + 340)) $((Y + 260)); }
click_until $((LIGHTS_LEFT + 20)) "$ENTRY_Y" point_light marker_shown ||
  fail "no light marker in the middle of the picture ($(changed before_light point_light 120 120 $((X + 340)) $((Y + 260))) pixels changed)"
marker=$(pixel point_light $((X + 400)) $((Y + 320)))
[ "$marker" = "srgb(255,255,255)" ] || fail "the marker is $marker, expected white"

# The View menu (third label) drops down over the picture.
read -r VIEW_LEFT VIEW_X < <(bar_label point_light 800 3) || exit 1
VIEW_LEFT=$((VIEW_LEFT - 8))   # the menu hangs from the label's frame, a little left of its text
click_until "$VIEW_X" $((Y + 10)) view_menu opened point_light view_menu 200 280 $((VIEW_X - 10)) $((Y + 22)) ||
  fail "the View menu did not open ($(changed point_light view_menu 200 280 $((VIEW_X - 10)) $((Y + 22))) pixels changed)"

# Escape closes it and goes no further: in the window it would be Full Screen, which
# answers with a message box in the middle.
shut() {
  local n
  n=$(changed point_light escaped 200 280 $((VIEW_X - 10)) $((Y + 22)))
  [ "${n%.*}" -lt 200 ]
}
xdotool key Escape
shot_until escaped shut || fail "Escape did not close the View menu"
n=$(changed point_light escaped 340 160 $((X + 230)) $((Y + 220)))
[ "${n%.*}" -lt 200 ] || fail "Escape went on to the window behind the menu ($n pixels changed)"
click_until "$VIEW_X" $((Y + 10)) view_menu_again opened point_light view_menu_again 200 280 $((VIEW_X - 10)) $((Y + 22)) ||
  fail "the View menu did not open again"

# 640x480 from the menu (its tenth entry): the window and the picture follow the mode.
ENTRY_Y=$(menu_entry_y view_menu "$VIEW_LEFT" 10) || exit 1
click_until $((VIEW_LEFT + 20)) "$ENTRY_Y" small size_is 640 480 || wait_size 640 480
shot_until small drawn small 640 480 || fail "drawn area is $(drawn_size small) after 640x480"

# Help > About mrvx (the sixth label, its fourth entry) opens the About box in the middle
# of the screen.
read -r HELP_LEFT HELP_X < <(bar_label small 640 6) || exit 1
HELP_LEFT=$((HELP_LEFT - 8))
click_until "$HELP_X" $((Y + 10)) help_menu opened small help_menu 200 100 $((HELP_LEFT)) $((Y + 22)) ||
  fail "the Help menu did not open"
ENTRY_Y=$(menu_entry_y help_menu "$HELP_LEFT" 4) || exit 1
click_until $((HELP_LEFT + 20)) "$ENTRY_Y" about opened small about 300 200 $((X + 170)) $((Y + 130)) ||
  fail "the About box did not open ($(changed small about 300 200 $((X + 170)) $((Y + 130))) pixels changed)"
# Controls sit at their template places: 200 x 110 dialog units centred in 640 x 480,
# 4 x 8 units to a 6 x 13 pixel cell; Ok covers (140, 88) to (190, 102).
closed() {
  local n
  n=$(changed small about_closed 300 200 $((X + 170)) $((Y + 130)))
  [ "${n%.*}" -lt 200 ]
}
click_until $((X + 170 + (140 + 25) * 6 / 4)) $((Y + 150 + (88 + 7) * 13 / 8)) about_closed closed ||
  fail "the About box did not close ($(changed small about_closed 300 200 $((X + 170)) $((Y + 130))) pixels changed)"

# Closing the window ends the program without a question.
kill -TERM "$MRVX_PID"
for _ in $(seq 100); do kill -0 "$MRVX_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$MRVX_PID" 2>/dev/null && fail "mrvx did not quit"
wait "$MRVX_PID"
code=$?
MRVX_PID=""
[ "$code" = 0 ] || fail "mrvx ended with code $code"
echo "gui smoke: passed; screenshots in $OUT"
