#!/usr/bin/env bash
# Makes the pictures of the user guide (data/help/*.png) from the program itself: starts
# the editor in a window on a private X server, drives it with xdotool and cuts what the
# guide shows out of screenshots. Run it again whenever the editor's looks change; it
# replaces the pictures it makes and leaves everything else alone.
# Every wait is a bounded poll; a dialog or menu is cut out where the picture changed
# when it opened, so nothing depends on where the font puts things.
# Usage: scripts/help_shots.sh [build directory (default build)] [output directory (default data/help)]
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD="$(realpath "${1:-build}")"
DEST="$(realpath -m "${2:-data/help}")"
[ -x "$BUILD/mrvx" ] && [ -x "$BUILD/mrvx-tool" ] || { echo "help shots: build mrvx and mrvx-tool in $BUILD first" >&2; exit 1; }
mkdir -p "$DEST"
OUT="$(mktemp -d "${TMPDIR:-/tmp}/mrvx-help-shots.XXXXXX")"
mkdir -p "$OUT/config" "$OUT/data" "$OUT/tmp" "$OUT/work"

XVFB_PID=""
MRVX_PID=""
cleanup() {
  [ -n "$MRVX_PID" ] && kill -KILL "$MRVX_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$OUT"
}
trap cleanup EXIT
fail() {
  echo "help shots: $*" >&2
  [ -f "$OUT/mrvx.log" ] && sed 's/^/mrvx: /' "$OUT/mrvx.log" >&2
  KEEP=1
  echo "help shots: screenshots kept in $OUT" >&2
  exit 1
}

source tests/gui/lib.sh
start_xvfb
# A sanitizer build's leak report would only name the GL driver's allocations.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export MRVX_WINDOWED=1 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data" TMPDIR="$OUT/tmp"

# Starts the program on the given file and waits for its picture.
start() {  # file or ""
  "$BUILD/mrvx" ${1:+"$1"} >"$OUT/mrvx.log" 2>&1 &
  MRVX_PID=$!
  find_window "$MRVX_PID"
  wait_size 800 600
  xdotool mousemove 1 1
  TRIES=100 shot_until start drawn start 800 600 || fail "the window was not drawn"
  sleep 1
  shot start
}
stop() {
  kill -TERM "$MRVX_PID" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$MRVX_PID" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$MRVX_PID" 2>/dev/null
  wait "$MRVX_PID" 2>/dev/null
  MRVX_PID=""
}

# Saves a picture for the guide: 256 colours keep the files small and the text sharp.
keep() {  # shot name [crop geometry]
  convert "$OUT/$1.png" ${3:+-crop "$3" +repage} -strip -colors 256 "PNG8:$DEST/$2.png" || fail "could not write $2.png"
  MADE+=("$2.png")
}
# The whole window.
window_geometry() { echo "${WIDTH}x${HEIGHT}+${X}+${Y}"; }
# The difference of two shots inside the window as a black and white picture, the frame
# counter in the top left corner left out (it changes all the time).
difference() {  # shot1 shot2 output
  convert "$OUT/$1.png" "$OUT/$2.png" -compose difference -composite -crop "$(window_geometry)" +repage \
    -colorspace gray -threshold 6% -fill black -draw "rectangle 0,30 100,58" "$OUT/$3.png"
}
differing() {  # shot1 shot2: number of differing pixels
  difference "$1" "$2" diff
  convert "$OUT/diff.png" -format '%[fx:int(mean*w*h)]' info:
}
# The box around what differs between two shots, a few pixels wider, inside the window.
changed_box() {  # shot1 shot2
  local w h x y m=4
  difference "$1" "$2" diff
  read -r w h x y < <(convert "$OUT/diff.png" -trim -format '%w %h %X %Y' info: 2>/dev/null)
  [ -n "${w:-}" ] || return 1
  x=$((X + ${x#+} - m)); y=$((Y + ${y#+} - m)); w=$((w + 2 * m)); h=$((h + 2 * m))
  [ "$x" -lt "$X" ] && { w=$((w - (X - x))); x=$X; }
  [ "$y" -lt "$Y" ] && { h=$((h - (Y - y))); y=$Y; }
  [ $((x + w)) -gt $((X + WIDTH)) ] && w=$((X + WIDTH - x))
  [ $((y + h)) -gt $((Y + HEIGHT)) ] && h=$((Y + HEIGHT - y))
  echo "${w}x${h}+${x}+${y}"
}
# Waits until shot $2 differs from $1 by more than 1000 pixels and has stopped changing
# (menus and dialogs may take a few frames to show all of themselves).
settled() {  # base shot
  local prev="$2.prev"
  for _ in $(seq 60); do
    shot "$2"
    if [ "$(differing "$1" "$2")" -gt 1000 ] && [ -f "$OUT/$prev.png" ] &&
      [ "$(differing "$prev" "$2")" -lt 20 ]; then
      return 0
    fi
    cp "$OUT/$2.png" "$OUT/$prev.png"
    sleep 0.2
  done
  return 1
}
# Waits until the picture is back to shot $1 (a dialog or menu closed).
back_to() {  # base
  xdotool mousemove 1 1   # off the window: no entry shows the pointer over it
  for _ in $(seq 50); do
    shot back
    [ "$(differing "$1" back)" -lt 200 ] && return 0
    sleep 0.1
  done
  return 1
}
# Presses keys, waits for what they open and keeps the changed part as a picture; then
# closes it with the closing keys and waits until the picture is as before.
dialog_shot() {  # name keys closing-keys
  local name="$1"
  rm -f "$OUT/$name.prev.png"
  for _ in 1 2 3; do
    xdotool key $2
    settled base "$name" && break
  done
  [ -f "$OUT/$name.prev.png" ] && settled base "$name" || fail "$name did not open"
  keep "$name" "$name" "$(changed_box base "$name")"
  xdotool key $3
  back_to base || fail "$name did not close"
}
# Opens the n-th menu of the bar and keeps it as a picture, then closes it with Escape.
menu_shot() {  # n name
  local left mid
  read -r left mid < <(bar_label base "$WIDTH" "$1") || exit 1
  rm -f "$OUT/$2.prev.png"
  for _ in 1 2 3; do
    click "$mid" $((Y + 10))
    settled base "$2" && break
  done
  [ -f "$OUT/$2.prev.png" ] || fail "menu $1 did not open"
  # From the top of the window, so that the menu's label in the bar shows too.
  local box
  box=$(changed_box base "$2") || fail "menu $1 not found"
  box=$(awk -F'[x+]' -v top="$Y" '{ print $1 "x" ($2 + $4 - top) "+" $3 "+" top }' <<<"$box")
  keep "$2" "$2" "$box"
  xdotool key Escape
  back_to base || fail "menu $1 did not close"
}

MADE=()

# 1. The editor on the demo scene, playing: the whole window.
cp data/demo.scn data/demo.x data/demo.bmp "$OUT/work/"
start "$OUT/work/demo.scn"
sleep 2
shot editor
keep editor editor "$(window_geometry)"
stop

# 2. One object, standing still: menus, dialogs and a drag.
start "$OUT/work/demo.x"
cp "$OUT/start.png" "$OUT/base.png"
for m in "1 menu-file" "2 menu-edit" "3 menu-view" "4 menu-movie" "5 menu-lights" "6 menu-help"; do
  menu_shot $m
done

# Nothing is selected yet: Properties says so (and beeps).
dialog_shot message-no-selection shift+w Return

# Alt+O selects the object and flies to it; the picture settles where the flight ends.
xdotool key alt+o
sleep 3
shot base
dialog_shot object-properties shift+w Escape

# A right drag on the object moves it: the status and the position show while it runs.
OX=$((X + 400)) OY=$((Y + 310)) CX=$((X + 400)) CY=$((Y + 300))
xdotool mousemove --sync "$OX" "$OY" mousedown 3
sleep 0.3
for _ in $(seq 12); do xdotool mousemove "$((CX + 30))" "$((CY + 10))"; sleep 0.1; done
sleep 0.3
shot dragging
keep dragging dragging "$(window_geometry)"
xdotool mouseup 3
sleep 0.5
shot base

dialog_shot scene-setup shift+s Escape
dialog_shot fog alt+f Escape
dialog_shot grid-settings shift+g Escape
dialog_shot scene-manager F10 Escape
stop

# 3. A point light, chosen from the Lights menu, selected with Alt+L: its dialog.
start ""
cp "$OUT/start.png" "$OUT/base.png"
read -r LEFT MID < <(bar_label base "$WIDTH" 5) || exit 1
click "$MID" $((Y + 10))
settled base lights_open || fail "the Lights menu did not open"
LEFT=$((LEFT - 8))   # the menu hangs from the label's frame, a little left of its text
ENTRY_Y=$(menu_entry_y lights_open "$LEFT" 3) || exit 1
click $((LEFT + 20)) "$ENTRY_Y"
settled base light_added || fail "no light came"
xdotool key alt+l
sleep 3
shot base
dialog_shot light-properties shift+w Escape
stop

# 4. A package's saver settings ("/c"), in a window of their own.
printf 'Made with Morvalendrix.\n' >"$OUT/work/about.txt"
"$BUILD/mrvx-tool" package "$OUT/work/demo.scn" --info "$OUT/work/about.txt" -o "$OUT/work/show.scr" \
  >"$OUT/tool.log" 2>&1 || fail "mrvx-tool package: $(cat "$OUT/tool.log")"
shot before_saver
"$OUT/work/show.scr" /c >"$OUT/mrvx.log" 2>&1 &
MRVX_PID=$!
sleep 1
X=0 Y=0 WIDTH=1024 HEIGHT=768
settled before_saver saver || fail "the saver settings did not show"
keep saver saver-settings "$(changed_box before_saver saver)"
stop

echo "help shots: made ${MADE[*]} in $DEST"
