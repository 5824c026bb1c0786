#!/usr/bin/env bash
# mrvx-tool render from the command line: a picture for a good file, a clear message and
# exit code 1 for a missing or a damaged one.
set -u
tool="$1"; data="$2"; corpus="$3"; out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# The corpus is part of the test set-up, not optional.
[ -f "$corpus/OV_GetNextToken" ] ||
  fail "the sample corpus has no $corpus/OV_GetNextToken: the corpus (shared/corpus beside the checkout) is part of the test set-up; put it back"

"$tool" render "$data/demo.x" --mode 640x480x16 -o "$out/demo.png" || fail "demo.x did not render"
[ -s "$out/demo.png" ] || fail "no picture written"
head -c 8 "$out/demo.png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "not a PNG"

"$tool" render "$data/demo.bmp" --mode 640x480x16 -o "$out/picture.png" || fail "demo.bmp did not render"
head -c 8 "$out/picture.png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "no PNG for the picture"

printf 'BM not a picture' > "$out/broken.bmp"
msg=$("$tool" render "$out/broken.bmp" --mode 640x480x16 -o "$out/bb.png" 2>&1); rc=$?
[ $rc -eq 1 ] || fail "broken picture gave exit code $rc"
echo "$msg" | grep -q "broken.bmp: " || fail "broken picture message: $msg"
[ ! -e "$out/bb.png" ] || fail "a picture was written for a broken BMP"

msg=$("$tool" render "$out/missing.x" --mode 640x480x16 -o "$out/m.png" 2>&1); rc=$?
[ $rc -eq 1 ] || fail "missing file gave exit code $rc"
echo "$msg" | grep -q "missing.x: no such file" || fail "missing file message: $msg"

cp "$corpus/OV_GetNextToken" "$out/broken.x"
msg=$("$tool" render "$out/broken.x" --mode 640x480x16 -o "$out/b.png" 2>&1); rc=$?
[ $rc -eq 1 ] || fail "broken file gave exit code $rc"
echo "$msg" | grep -q "broken.x: compressed X file is damaged" || fail "broken file message: $msg"
[ ! -e "$out/b.png" ] || fail "a picture was written for a broken file"
echo "render_cli: 5 passed, 0 failed"
