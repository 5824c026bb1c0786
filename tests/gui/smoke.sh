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
source "$(dirname "$0")/lib.sh"
gui_begin "gui smoke"
start_xvfb

start_mrvx
shot_until start drawn start 800 600 ||
  fail "drawn area is $(drawn_size start), expected 800 600 with a menu bar over the picture"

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
quit_mrvx
echo "gui smoke: passed; screenshots in $OUT"
