#!/usr/bin/env bash
# A package on a private X server: built by mrvx-tool from the demo scene, it plays full
# screen and ends on a key press; given "-window-id" of a window made here it draws into
# that window until the host's signal ends it. Screenshots stay in the output directory.
# Usage: package.sh <mrvx-tool> <demo scene maker> <build directory> <output directory>
set -uo pipefail
TOOL="$1"; MAKE_SCENE="$2"; BUILD="$3"; OUT="$4"
rm -rf "$OUT"
mkdir -p "$OUT/config" "$OUT/data" "$OUT/tmp" "$OUT/proj"

XVFB_PID=""; PKG_PID=""; HOST_PID=""
cleanup() {
  [ -n "$PKG_PID" ] && kill -KILL "$PKG_PID" 2>/dev/null
  [ -n "$HOST_PID" ] && kill -KILL "$HOST_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "gui package: $*" >&2
  [ -f "$OUT/package.log" ] && sed 's/^/package: /' "$OUT/package.log" >&2
  exit 1
}

"$MAKE_SCENE" "$OUT/proj/demo.scn" || fail "no demo scene"
cp "$BUILD/demo.x" "$OUT/proj/"
echo "about the demo" >"$OUT/about.txt"
"$TOOL" package "$OUT/proj/demo.scn" --info "$OUT/about.txt" -o "$OUT/demo.scr" 2>"$OUT/tool.log" ||
  fail "mrvx-tool package: $(cat "$OUT/tool.log")"

source "$(dirname "$0")/lib.sh"
start_xvfb
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$OUT/config" XDG_DATA_HOME="$OUT/data" TMPDIR="$OUT/tmp"

# Share of white pixels in a region of a screenshot, in percent.
white_share() {  # file geometry
  convert "$1" -crop "$2" +repage -fill black +opaque white -fill white -opaque white -format '%[fx:int(100*mean)]' info:
}

# Share of pixels that are not black in a region, in percent: the scene's object.
lit_share() {  # file geometry
  convert "$1" -crop "$2" +repage -fill white +opaque black -format '%[fx:int(100*mean)]' info:
}

# --- full screen, ended by a key ---------------------------------------------------------
"$OUT/demo.scr" /s >"$OUT/package.log" 2>&1 &
PKG_PID=$!
find_window "$PKG_PID"
wait_size 1024 768   # the full screen
# Bounded poll: a busy machine may take a while for the first picture.
drawn=""
for _ in $(seq 40); do
  import -window root "$OUT/full.png" || fail "no screenshot"
  [ "$(white_share "$OUT/full.png" 1024x768+0+0)" -lt 5 ] && [ "$(lit_share "$OUT/full.png" 400x400+312+184)" -gt 10 ] &&
    { drawn=1; break; }
  sleep 0.5
done
[ -n "$drawn" ] || fail "the screen is not drawn over with the scene's object in its middle (full.png)"
xdotool key --window "$WIN" a
for _ in $(seq 100); do kill -0 "$PKG_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$PKG_PID" 2>/dev/null && fail "a key press did not end the package"
wait "$PKG_PID"; code=$?; PKG_PID=""
[ "$code" = 0 ] || fail "package ended with $code"
[ -z "$(ls -A "$OUT/tmp")" ] || fail "private directory left: $(ls -A "$OUT/tmp")"

# --- inside a host's window, ended by the host's signal ----------------------------------------
display -title mrvx-host -geometry 320x240+100+100 -size 320x240 xc:white >"$OUT/host.log" 2>&1 &
HOST_PID=$!
HOST=""
for _ in $(seq 100); do
  HOST=$(xdotool search --name '^mrvx-host$' 2>/dev/null | head -n1)
  [ -n "$HOST" ] && break
  sleep 0.1
done
[ -n "$HOST" ] || fail "no host window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$HOST")"
HX=$X; HY=$Y; HW=$WIDTH; HH=$HEIGHT
"$OUT/demo.scr" -window-id "$HOST" >"$OUT/package.log" 2>&1 &
PKG_PID=$!
sleep 3
kill -0 "$PKG_PID" 2>/dev/null || fail "package in the host window ended by itself"
# A key press in the host's window is the host's business: the package keeps playing.
xdotool key --window "$HOST" a
sleep 1
kill -0 "$PKG_PID" 2>/dev/null || fail "a key ended the package in the host's window"
drawn=""
for _ in $(seq 40); do
  import -window root "$OUT/hosted.png" || fail "no screenshot"
  [ "$(white_share "$OUT/hosted.png" "${HW}x${HH}+${HX}+${HY}")" -lt 5 ] && { drawn=1; break; }
  sleep 0.5
done
[ -n "$drawn" ] || fail "nothing drawn into the host window (hosted.png)"
# Outside the host window the white root stays.
[ "$(white_share "$OUT/hosted.png" 64x64+900+20)" -gt 95 ] || fail "drawn outside the host window (hosted.png)"
[ -z "$(xdotool search --name '^Morvalendrix$' 2>/dev/null)" ] || fail "the package opened a window of its own"
kill -TERM "$PKG_PID"
wait "$PKG_PID"; PKG_PID=""
[ -z "$(ls -A "$OUT/tmp")" ] || fail "private directory left after SIGTERM: $(ls -A "$OUT/tmp")"
echo "gui package: passed"
