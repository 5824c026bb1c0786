#!/usr/bin/env bash
# Desktop test of the file dialogs: File > View list of used files by scene opens the
# list over the picture and Enter closes it; File > Import 3DS opens the converter's
# dialog and Escape closes it. Then, on the demo scene, Copy in the used-file list copies
# its files and fills the progress bar. Screenshots stay in the output directory for a look.
# Usage: files.sh <path to mrvx> <output directory>
set -uo pipefail
MRVX="$1"
OUT="$2"
source "$(dirname "$0")/lib.sh"
gui_begin "gui files"
start_xvfb

start_mrvx
shot_until start drawn start 800 600 ||
  fail "drawn area is $(drawn_size start), expected 800 600 with a menu bar over the picture"
grid_drawn() { [ "$(lit start 600 200 $((X + 100)) $((Y + 380)))" -gt 2000 ]; }
shot_until start grid_drawn || fail "the grid was not drawn"

# Opens File (the first label) and clicks its n-th entry; the dialog shows in the middle.
open_from_file_menu() {  # n shot
  read -r FILE_LEFT FILE_X < <(bar_label start 800 1) || exit 1
  FILE_LEFT=$((FILE_LEFT - 8))
  click_until "$FILE_X" $((Y + 10)) "file_menu_$2" opened start "file_menu_$2" 200 280 "$FILE_LEFT" $((Y + 22)) ||
    fail "the File menu did not open"
  ENTRY_Y=$(menu_entry_y "file_menu_$2" "$FILE_LEFT" "$1") || exit 1
  click_until $((FILE_LEFT + 20)) "$ENTRY_Y" "$2" opened start "$2" 200 200 $((X + 300)) $((Y + 200)) ||
    fail "$2 did not open ($(changed start "$2" 200 200 $((X + 300)) $((Y + 200))) pixels changed)"
}
closed() {  # shot
  local n
  n=$(changed start "$1" 200 200 $((X + 300)) $((Y + 200)))
  [ "${n%.*}" -lt 200 ]
}

# View list of used files by scene: the ninth entry (separators are no entries).
open_from_file_menu 9 used_files
xdotool key Return
shot_until used_files_closed closed used_files_closed || fail "Enter did not close the used-file list"

# Import 3DS: the sixth entry.
open_from_file_menu 6 convert
xdotool key Escape
shot_until convert_closed closed convert_closed || fail "Escape did not close the converter's dialog"

quit_mrvx

# The demo scene's files copied from the used-file list. The dialog stands in the middle
# of the 800 x 600 picture; its target field, Copy button and bar are placed by the
# template (6 x 13 pixels to 4 x 8 dialog units).
start_mrvx "$(dirname "$MRVX")/demo.scn"
shot_until start drawn start 800 600 || fail "the demo scene was not drawn"
open_from_file_menu 9 demo_files
mkdir -p "$OUT/copied"
# A slow build draws a frame or two a second: the text must show before Copy is pressed.
typed() { [ "$(changed demo_files before_copy 200 14 $((X + 260)) $((Y + 415)))" -gt 100 ]; }
for _ in 1 2 3; do
  click $((X + 363)) $((Y + 422))
  xdotool type --delay 20 "$OUT/copied"
  TRIES=50 shot_until before_copy typed && break
  xdotool key ctrl+a BackSpace
done
typed || fail "the target field took no text"
for _ in 1 2 3; do
  click $((X + 509)) $((Y + 421))
  for _ in $(seq 100); do [ -f "$OUT/copied/demo.x" ] && break; sleep 0.1; done
  [ -f "$OUT/copied/demo.x" ] && break
done
[ -f "$OUT/copied/demo.x" ] || fail "Copy did not copy the demo scene's objects"
bar_filled() { [ "$(changed before_copy after_copy 300 12 $((X + 250)) $((Y + 484)))" -gt 2500 ]; }
shot_until after_copy bar_filled || fail "the progress bar did not fill"
xdotool key Return
quit_mrvx
echo "gui files: passed; screenshots in $OUT"
