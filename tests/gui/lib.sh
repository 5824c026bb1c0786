# Shared by the desktop tests: a private X server, the program's window and screenshots.
# The sourcing script sets OUT, then calls gui_begin (or defines fail() itself).

# A fresh output directory, fail() naming the test, and the program and the server
# killed however the test ends (a script with a fail() of its own does not call it).
gui_begin() {  # name, extra directories in OUT...
  GUI_NAME="$1"
  shift
  rm -rf "$OUT"
  mkdir -p "$OUT/config" "$OUT/data"
  for d in "$@"; do mkdir -p "$OUT/$d"; done
  XVFB_PID=""
  MRVX_PID=""
  trap gui_cleanup EXIT
  fail() {
    echo "$GUI_NAME: $*" >&2
    [ -f "$OUT/mrvx.log" ] && sed 's/^/mrvx: /' "$OUT/mrvx.log" >&2
    exit 1
  }
}
gui_cleanup() {
  xdotool keyup ctrl shift alt mouseup 1 mouseup 3 2>/dev/null
  [ -n "$MRVX_PID" ] && kill -KILL "$MRVX_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
}
# Starts mrvx windowed with the given arguments, its settings in OUT, and waits for its
# 800 x 600 window.
start_mrvx() {  # arguments...
  export MRVX_WINDOWED=1 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data"
  "$MRVX" "$@" >"$OUT/mrvx.log" 2>&1 &
  MRVX_PID=$!
  find_window "$MRVX_PID"
  wait_size 800 600
}
# Ends the program as a window manager's close does; it must go within ten seconds, with
# exit code 0.
quit_mrvx() {
  kill -TERM "$MRVX_PID"
  for _ in $(seq 100); do kill -0 "$MRVX_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$MRVX_PID" 2>/dev/null && fail "mrvx did not quit"
  wait "$MRVX_PID"
  local code=$?
  MRVX_PID=""
  [ "$code" = 0 ] || fail "mrvx ended with code $code"
}

# Starts Xvfb on a free display with a white root (what the program draws stands out).
start_xvfb() {
  exec 3>"$OUT/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -wr -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
  XVFB_PID=$!
  exec 3>&-
  for _ in $(seq 50); do [ -s "$OUT/display" ] && break; sleep 0.1; done
  [ -s "$OUT/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$OUT/display")"
}

# Sets WIN to the program's window once it shows; fails when process $1 ends first.
find_window() {  # pid
  WIN=""
  for _ in $(seq 100); do
    WIN=$(xdotool search --name '^Morvalendrix$' 2>/dev/null | head -n1)
    [ -n "$WIN" ] && return 0
    kill -0 "$1" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.1
  done
  fail "no window"
}

geometry() {  # sets X Y WIDTH HEIGHT of the window
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
}
# Waits until the window has the given size.
wait_size() {  # w h
  for _ in $(seq 50); do
    geometry
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && return 0
    sleep 0.1
  done
  fail "window is ${WIDTH}x${HEIGHT}, expected $1x$2"
}

shot() {
  import -window root "$OUT/$1.png" || fail "screenshot $1 failed"
}
# Takes screenshot $1 until the command after it succeeds (at most $TRIES times).
shot_until() {
  local name="$1"
  shift
  for _ in $(seq "${TRIES:-100}"); do
    shot "$name"
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Number of pixels that differ between two screenshots inside a rectangle.
changed() {  # shot1 shot2 w h x y
  compare -metric AE -crop "$3x$4+$5+$6" "$OUT/$1.png" "$OUT/$2.png" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1
}
# Number of pixels that are not black inside a rectangle.
lit() {  # shot w h x y
  convert "$OUT/$1.png" -crop "$2x$3+$4+$5" -fill white +opaque black -format '%[fx:int(mean*w*h)]' info:
}

# Menus and dialogs, found in the picture since where they land depends on the font.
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

drawn() {  # shot w h: the window's whole area is drawn, the bar apart from the picture
  local bar
  bar=$(pixel "$1" $((X + $2 - 20)) $((Y + 10)))
  [ "$(drawn_size "$1")" = "$2 $3" ] && [ "$bar" != "$(pixel "$1" $((X + $2 / 2)) $((Y + $3 / 2)))" ] &&
    [ "$bar" != "$(pixel "$1" 5 5)" ]
}
opened() {  # shot1 shot2 w h x y: more than 1000 pixels changed there
  local n
  n=$(changed "$@")
  [ "${n%.*}" -gt 1000 ]
}
