#!/usr/bin/env bash
# mrvx-tool xinfo and render on paths that are no regular files: each is refused at once
# with exit code 1 and a message that says what the path is; a link to a good file works;
# a link planted at the picture's temporary name is never written through.
set -u
tool="$1"; data="$(cd "$2" && pwd)"; out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
passed=0
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$out/dir.x" "$out/dir.bmp"
mkfifo "$out/fifo.x" "$out/fifo.bmp"
ln -s /dev/zero "$out/zero.x"
ln -s /dev/zero "$out/zero.bmp"
ln -s "$data/demo.x" "$out/link.x"
# Sparse, so nothing is written to disk: one byte over each reader's cap.
truncate -s $(( (64 << 20) + 1 )) "$out/big.x"
truncate -s $(( (400 << 20) + 1 )) "$out/big.bmp"

# command, file, expected message after "FILE: "
cases=(
  "xinfo|$out/dir.x|is a directory"
  "xinfo|$out/fifo.x|is not a regular file (a FIFO)"
  "xinfo|/dev/zero|is not a regular file (a character device)"
  "xinfo|$out/zero.x|is not a regular file (a character device)"
  "xinfo|$out/big.x|is larger than 64 MB"
  "xinfo|$out/missing.x|no such file"
  "render|$out/dir.x|is a directory"
  "render|$out/dir.bmp|is a directory"
  "render|$out/fifo.x|is not a regular file (a FIFO)"
  "render|$out/fifo.bmp|is not a regular file (a FIFO)"
  "render|$out/zero.x|is not a regular file (a character device)"
  "render|$out/zero.bmp|is not a regular file (a character device)"
  "render|$out/big.x|is larger than 64 MB"
  "render|$out/big.bmp|is larger than 400 MB"
  "render|$out/missing.bmp|no such file"
)
for c in "${cases[@]}"; do
  IFS='|' read -r cmd file want <<<"$c"
  args=("$cmd" "$file")
  [ "$cmd" = render ] && args+=(--mode 640x480x16 -o "$out/r.png")
  # A reader that waited on the FIFO or read /dev/zero to its end would never come back;
  # the bound only turns such a hang into a failure with a name.
  msg=$(timeout 60 "$tool" "${args[@]}" 2>&1 </dev/null); rc=$?
  [ $rc -eq 1 ] || fail "$cmd $file: exit code $rc ($msg)"
  [ "$msg" = "$cmd: $file: $want" ] || fail "$cmd $file: message '$msg', expected '$cmd: $file: $want'"
  [ ! -e "$out/r.png" ] || fail "$cmd $file: a picture was written"
  passed=$((passed + 1))
done

# A link to a regular file is read like the file.
"$tool" xinfo "$out/link.x" >"$out/link.json" || fail "xinfo of a link to demo.x failed"
"$tool" xinfo "$data/demo.x" >"$out/demo.json" || fail "xinfo of demo.x failed"
grep -q '"meshes"' "$out/demo.json" || fail "xinfo of demo.x says no meshes: $(head -c 200 "$out/demo.json")"
sed "s|$out/link.x|$data/demo.x|g" "$out/link.json" | cmp -s - "$out/demo.json" || fail "xinfo of the link differs"
passed=$((passed + 1))

# The picture is written through a fresh temporary: a link planted at OUT.png.part stays
# a link and its target keeps its content.
echo precious >"$out/victim"
ln -s "$out/victim" "$out/pic.png.part"
"$tool" render "$out/link.x" --mode 640x480x16 -o "$out/pic.png" || fail "render of a link to demo.x failed"
head -c 8 "$out/pic.png" | od -An -tx1 | grep -q '89 50 4e 47' || fail "no PNG written"
[ "$(cat "$out/victim")" = precious ] || fail "the link's target was overwritten"
[ -L "$out/pic.png.part" ] || fail "the planted link was replaced"
passed=$((passed + 1))

echo "outside_files: $passed passed, 0 failed"
