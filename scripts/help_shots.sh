#!/usr/bin/env bash
# Makes the pictures of the user guide (data/help/*.png) from the program itself: starts
# the editor in a window on a private X server, drives it with xdotool and cuts what the
# guide shows out of screenshots. Run it again whenever the editor's looks change; it
# replaces the pictures it makes and leaves everything else alone.
# Every wait is a bounded poll; a menu is cut out where the picture changed when it
# opened, a dialog by its title bar or its border, so nothing depends on where the font
# puts things. HELP_SHOTS_STEPS chooses steps (see the end); KEEP=1 keeps the screenshots.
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
  rest_pointer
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

# Presses a key, with its modifiers held down for a while around it: the program reads
# which modifiers are down when it gets to the key, which in a slow build may be a frame
# or two after the key came.
press() {  # key as xdotool names it: F10, shift+w, alt+o
  local mods="" key="$1" m
  [[ "$1" == *+* ]] && { mods="${1%+*}"; key="${1##*+}"; }
  for m in ${mods//+/ }; do xdotool keydown "$m"; done
  [ -n "$mods" ] && sleep 1.2
  xdotool key "$key"
  [ -n "$mods" ] && sleep 1.2
  for m in ${mods//+/ }; do xdotool keyup "$m"; done
}

# Parks the pointer over the picture, away from menus and bars: the window keeps the
# keyboard (focus follows the pointer without a window manager) and nothing is lit by it.
rest_pointer() { xdotool mousemove --sync $((X + WIDTH - 30)) $((Y + HEIGHT / 2)); }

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
# The box of the dialog in a shot: its title bar (the only area of the title colour) gives
# the top and the width, the grey border down its left side the height. (What lies behind
# a modal dialog may be drawn differently from before, so the changed area will do only
# for dialogs without a title bar.)
TITLE_COLOR='srgb(82,82,161)'
BORDER_COLOR='srgb(128,128,128)'
dialog_box() {  # shot
  local tw th tx ty bx best=0 run_start run_len m=3
  read -r tw th tx ty < <(convert "$OUT/$1.png" -crop "$(window_geometry)" +repage -fuzz 3% \
    -fill black +opaque "$TITLE_COLOR" -fill white -opaque "$TITLE_COLOR" -trim -format '%w %h %X %Y' info: 2>/dev/null)
  [ -n "${tw:-}" ] && [ "$tw" -gt 40 ] || return 1
  tx=${tx#+}; ty=${ty#+}
  for bx in $((tx - 2)) $((tx - 1)) $tx; do
    [ "$bx" -ge 0 ] || continue
    read -r run_start run_len < <(convert "$OUT/$1.png" -crop "$(window_geometry)" +repage \
      -crop "1x$((HEIGHT - ty))+$bx+$ty" +repage -fuzz 3% -fill black +opaque "$BORDER_COLOR" -depth 8 txt:- |
      awk -F'[,:]' 'NR > 1 { y = $2; on = ($0 !~ /#000000/) }
        NR > 1 && on { if (!cur) s = y; cur++; if (cur > best) { best = cur; bs = s } }
        NR > 1 && !on { cur = 0 }
        END { print bs + 0, best + 0 }')
    if [ "$run_len" -gt "$best" ]; then best=$run_len; BOX_BOTTOM=$((ty + run_start + run_len)); BOX_LEFT=$bx; fi
  done
  [ "$best" -gt 20 ] || return 1
  echo "$((tw + 2 * (tx - BOX_LEFT) + 2 * m))x$((BOX_BOTTOM - ty + 2 * m))+$((X + BOX_LEFT - m))+$((Y + ty - m))"
}
# A dialog without a title bar: the box around its grey border. The key bar is left out:
# while a dialog is open its texts are greyed in that same grey.
border_box() {  # shot
  local w h x y m=3
  read -r w h x y < <(convert "$OUT/$1.png" -crop "${WIDTH}x$((HEIGHT - 54))+${X}+${Y}" +repage -fuzz 2% \
    -fill black +opaque "$BORDER_COLOR" -fill white -opaque "$BORDER_COLOR" -trim -format '%w %h %X %Y' info: 2>/dev/null)
  [ -n "${w:-}" ] && [ "$w" -gt 60 ] && [ "$h" -gt 40 ] || return 1
  echo "$((w + 2 * m))x$((h + 2 * m))+$((X + ${x#+} - m))+$((Y + ${y#+} - m))"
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
  rest_pointer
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
  local name="$1" box
  rm -f "$OUT/$name.prev.png"
  for _ in 1 2 3; do
    press "$2"
    settled base "$name" && break
  done
  [ -f "$OUT/$name.prev.png" ] && settled base "$name" || fail "$name did not open"
  box=$(dialog_box "$name") || box=$(border_box "$name") || box=$(changed_box base "$name") || fail "no dialog in $name"
  keep "$name" "$name" "$box"
  press "$3"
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

# A click on the object or marker at (x, y) selects it; the picture is taken again.
select_at() {  # x y
  xdotool mousemove --sync "$1" "$2" click 1
  sleep 1
  rest_pointer
  sleep 1
  shot base
}
# Opens a menu, clicks its n-th entry (separators are no entries), keeps the dialog that
# opens and closes it with the closing key.
menu_dialog_shot() {  # menu entry name closing-key
  local left mid y box
  read -r left mid < <(bar_label base "$WIDTH" "$1") || exit 1
  left=$((left - 8))   # the menu hangs from the label's frame, a little left of its text
  click "$mid" $((Y + 10))
  settled base "$3_menu" || fail "menu $1 did not open for $3"
  y=$(menu_entry_y "$3_menu" "$left" "$2") || exit 1
  rm -f "$OUT/$3.prev.png"
  click $((left + 20)) "$y"
  sleep 2   # a slow build takes the click a frame or two later, with the pointer still there
  rest_pointer
  settled base "$3" || fail "$3 did not open"
  box=$(dialog_box "$3") || box=$(border_box "$3") || box=$(changed_box base "$3") || fail "no dialog in $3"
  keep "$3" "$3" "$box"
  press "$4"
  back_to base || fail "$3 did not close"
}

# The key bar is 54 pixels high (33 dialog units of 13/8 pixels) along the bottom; its
# "Add Transf." button stands where the template puts it (dialog units times 1.5 across,
# 1.625 down). The transform bar it opens lies under the menu bar, 42 pixels high and
# about 600 wide.
transform_button() { echo $((X + (2 * 3 + 44 * 3 / 2) / 2)) $((Y + HEIGHT - 54 + (17 * 13 + 13 * 13 / 2) / 8)); }
TRANSFORM_BAR_TOP=22
TRANSFORM_BAR_HEIGHT=42
top_changed() {  # shot: the strip under the menu differs from bar_closed by more than 3000 pixels
  [ "$(changed bar_closed "$1" 780 40 $((X + 10)) $((Y + TRANSFORM_BAR_TOP + 2)))" -gt 3000 ]
}
# Clicks "Add Transf." and waits until the transform bar shows; leaves it in shot $1.
open_transform_bar() {  # shot
  local bx by
  read -r bx by < <(transform_button)
  rest_pointer
  shot bar_closed
  TRIES=25 click_until "$bx" "$by" "$1" top_changed "$1" || fail "Add Transf. did not open the transform bar"
  rest_pointer
  sleep 1
  shot "$1"
}

# 1. The editor on the demo scene, playing, with both bars: the whole window.
step1() {
  start "$BUILD/demo.scn"
  sleep 2
  open_transform_bar editor
  sleep 1
  shot editor
  keep editor editor "$(window_geometry)"
  stop
}

# 2. One object, standing still: menus, a message, the object's properties and a drag.
step2() {
  start "$BUILD/demo.x"
  cp "$OUT/start.png" "$OUT/base.png"
  local m
  for m in "1 menu-file" "2 menu-edit" "3 menu-view" "4 menu-movie" "5 menu-lights" "6 menu-help"; do
    menu_shot $m
  done
  # Nothing is selected yet: Properties says so (and beeps).
  dialog_shot message-no-selection shift+w Return

  # The object stands in the middle of the picture.
  select_at $((X + 400)) $((Y + 310))
  dialog_shot object-properties shift+w Escape

  # A right drag on the object moves it: the status and the position show while it runs.
  local ox=$((X + 400)) oy=$((Y + 310)) cx=$((X + 400)) cy=$((Y + 300))
  xdotool mousemove --sync "$ox" "$oy" mousedown 3
  sleep 0.5
  for _ in $(seq 12); do xdotool mousemove "$((cx + 30))" "$((cy + 10))"; sleep 0.15; done
  sleep 0.5
  shot dragging
  keep dragging dragging "$(window_geometry)"
  xdotool mouseup 3
  sleep 1
  rest_pointer
  sleep 1
  shot base

  # The outline of the selection (Bounding Boxes), then the transform bar on the
  # selected object: its Move To fields hold the object's position.
  press alt+b
  select_at $((X + 400)) $((Y + 310))
  open_transform_bar selected
  keep selected selected "$(window_geometry)"
  keep selected transform-bar "600x$((TRANSFORM_BAR_TOP + TRANSFORM_BAR_HEIGHT + 4))+$X+$Y"

  stop
}

# 3. The dialogs of the scene, over the same object.
step3() {
  start "$BUILD/demo.x"
  cp "$OUT/start.png" "$OUT/base.png"
  menu_dialog_shot 1 9 used-files Return
  menu_dialog_shot 1 6 import-3ds Escape
  dialog_shot scene-setup shift+s Escape
  dialog_shot fog alt+f Escape
  dialog_shot grid-settings shift+g Escape
  dialog_shot scene-manager F10 Escape
  stop
}

# 4. A point light, chosen from the Lights menu and selected with a click: its dialog.
step4() {
  start ""
  cp "$OUT/start.png" "$OUT/base.png"
  local left mid entry_y
  read -r left mid < <(bar_label base "$WIDTH" 5) || exit 1
  click "$mid" $((Y + 10))
  settled base lights_open || fail "the Lights menu did not open"
  left=$((left - 8))
  entry_y=$(menu_entry_y lights_open "$left" 3) || exit 1
  click $((left + 20)) "$entry_y"
  sleep 2
  rest_pointer
  settled base light_added || fail "no light came"
  rest_pointer
  sleep 1
  shot base
  # Its marker stands in the middle of the picture.
  select_at $((X + 400)) $((Y + 320))
  dialog_shot light-properties shift+w Escape
  stop
}

# 5. A package's saver settings ("/c"), in a window of their own.
step5() {
  printf 'Made with Morvalendrix.\n' >"$OUT/work/about.txt"
  "$BUILD/mrvx-tool" package "$BUILD/demo.scn" --info "$OUT/work/about.txt" -o "$OUT/work/show.scr" \
    >"$OUT/tool.log" 2>&1 || fail "mrvx-tool package: $(cat "$OUT/tool.log")"
  shot before_saver
  "$OUT/work/show.scr" /c >"$OUT/mrvx.log" 2>&1 &
  MRVX_PID=$!
  sleep 1
  X=0 Y=0 WIDTH=1024 HEIGHT=768
  settled before_saver saver || fail "the saver settings did not show"
  local box
  box=$(dialog_box saver) || fail "no dialog in the saver's settings"
  keep saver saver-settings "$box"
  stop
}

MADE=()
# HELP_SHOTS_STEPS="2 3" makes only the pictures of those steps.
for step in ${HELP_SHOTS_STEPS:-1 2 3 4 5}; do
  "step$step"
done
echo "help shots: made ${MADE[*]} in $DEST"
