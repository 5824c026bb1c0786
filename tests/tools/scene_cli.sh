#!/usr/bin/env bash
# mrvx-tool on scene files: render at a key, resave, and refusals of damaged files and of
# keys the scene does not have.
set -u
tool="$1"; data="$2"; out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The demo scene names its objects as found beside it.
cp "$data/demo.scn" "$data/demo.x" "$data/demo.bmp" "$data/sphere2.x" "$out/"
cd "$out"

"$tool" render demo.scn --mode 640x480x32 -o key0.png || fail "demo.scn did not render"
"$tool" render demo.scn --mode 640x480x32 --key 2 -o key2.png || fail "demo.scn did not render at key 2"
head -c 8 key2.png | od -An -tx1 | grep -q '89 50 4e 47' || fail "not a PNG"
# Key 0 and key 2 stand at different places of the paths.
cmp -s key0.png key2.png && fail "key 0 and key 2 give the same picture"

msg=$("$tool" render demo.scn --mode 640x480x32 --key 99 -o k99.png 2>&1); rc=$?
[ $rc -eq 1 ] || fail "a key past the last gave exit code $rc"
echo "$msg" | grep -q "the scene has no key 99" || fail "key past the last: $msg"
[ ! -e k99.png ] || fail "a picture was written for a missing key"

"$tool" resave demo.scn again.scn || fail "resave failed"
cmp -s demo.scn again.scn || fail "resave changed the demo scene"

# A damaged copy: cut by one byte.
head -c -1 demo.scn > cut.scn
for cmd in "info cut.scn" "render cut.scn --mode 640x480x16 -o cut.png" "resave cut.scn cut2.scn"; do
  msg=$("$tool" $cmd 2>&1); rc=$?
  [ $rc -eq 1 ] || fail "$cmd gave exit code $rc"
  echo "$msg" | grep -q "cut.scn: its last byte does not match its length" || fail "$cmd: $msg"
done
[ ! -e cut.png ] && [ ! -e cut2.scn ] || fail "output written for a damaged scene"
echo "scene_cli: passed"
