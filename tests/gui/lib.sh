# Shared by the desktop tests: a private X server, the program's window and screenshots.
# The sourcing script sets OUT and defines fail().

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
