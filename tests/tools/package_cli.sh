#!/usr/bin/env bash
# mrvx-tool package and extract end to end: a package of the demo scene is built, listed
# and extracted whole; a second extraction over it, a name reaching out of the target and
# a cut package are refused and write nothing; the package itself plays until SIGTERM or
# SIGINT and leaves no private directory behind, nor does a SIGTERM at any moment of its
# start or while its saver settings wait for an answer.
set -u
tool="$1"; mrvx="$2"; make_scene="$3"; build="$(cd "$4" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$out/proj" "$out/tmp" "$out/config"
"$make_scene" "$out/proj/demo.scn" || fail "demo scene not written"
cp "$build/demo.x" "$out/proj/demo.x"
echo "made for the package test" > "$out/about.txt"

"$tool" package "$out/proj/demo.scn" --info "$out/about.txt" -o "$out/demo.scr" 2>"$out/err" ||
  fail "package: $(cat "$out/err")"
# The music library the build puts beside the program travels with the package.
grep -q "Sound32" "$out/err" && fail "the music library beside the program was missed: $(cat "$out/err")"
[ -x "$out/demo.scr" ] || fail "package is not executable"
# The package starts with the runtime the build stripped of debug information: its bytes
# but the four of the stamp slot, which holds its size.
lean="$build/mrvx-runtime"
[ -f "$lean" ] || fail "no runtime without debug information beside the program"
readelf -S "$lean" | grep -q '\.debug_' && fail "$lean carries debug information"
readelf -S "$lean" | grep -q '\.mrvx_stamp' || fail "$lean has no stamp slot"
# It opens FFmpeg and FluidSynth only when a clip or MIDI music plays, so it starts fast
# and plays everything else where they are missing.
readelf -d "$lean" | grep -E 'NEEDED.*(libav|libsw|fluidsynth)' && fail "$lean needs media libraries to start"
runtime=$(stat -c %s "$lean")
[ "$runtime" -lt "$(stat -c %s "$build/mrvx")" ] || fail "the runtime is no smaller than the program"
[ "$(stat -c %s "$out/demo.scr")" -gt "$runtime" ] || fail "package no larger than its runtime"
[ "$(cmp -l -n "$runtime" "$lean" "$out/demo.scr" | wc -l)" -le 4 ] || fail "the package's runtime part is not $lean"
slot=$(readelf -SW "$lean" | awk '$2 == ".mrvx_stamp" { print $5 } $3 == ".mrvx_stamp" { print $6 }' | head -1)
stamp=$(od -An -t u4 -j $((16#$slot + 12)) -N 4 "$out/demo.scr" | tr -d ' ')
[ "$stamp" = "$runtime" ] || fail "stamp $stamp, runtime $runtime"

"$tool" extract "$out/demo.scr" --list >"$out/list" || fail "list"
head -1 "$out/list" | grep -qx "end choice 0" || fail "list: $(cat "$out/list")"
grep -qx "scene demo.scn" "$out/list" || fail "scene list: $(cat "$out/list")"
sed -n 3p "$out/list" | grep -qx "file 26 about.txt" || fail "information file not first: $(cat "$out/list")"
grep -q "^file [0-9]* demo.x$" "$out/list" || fail "object not packed: $(cat "$out/list")"
grep -q "^file [0-9]* sound32.dll$" "$out/list" || fail "music library not packed: $(cat "$out/list")"

"$tool" extract "$out/demo.scr" "$out/x" || fail "extract"
cmp -s "$out/x/about.txt" "$out/about.txt" || fail "about.txt differs"
cmp -s "$out/x/demo.scn" "$out/proj/demo.scn" || fail "demo.scn differs"
cmp -s "$out/x/demo.x" "$out/proj/demo.x" || fail "demo.x differs"
cmp -s "$out/x/pixel3.x" "$build/pixel3.x" || fail "pixel3.x differs"
cmp -s "$out/x/sound32.dll" "$build/sound32.dll" || fail "sound32.dll differs"

# A project file names the same scene: the same files come out.
printf '%s' "$out/proj/demo.scn" >"$out/p.MVPRJ"
truncate -s 5212 "$out/p.MVPRJ"
"$tool" package "$out/p.MVPRJ" --info "$out/about.txt" -o "$out/p.scr" 2>/dev/null || fail "package of a project"
"$tool" extract "$out/p.scr" --list | grep -qx "scene demo.scn" || fail "project's scene list"

# Refusals: exit 1, a reason, nothing written.
expect_refusal() {   # package dir reason
  local before; before=$(find "$out" -path "$out/tmp" -prune -o -print | sort | md5sum)
  if "$tool" extract "$1" "$2" 2>"$out/err"; then fail "$1 extracted into $2"; fi
  grep -qF "$3" "$out/err" || fail "reason for $1: $(cat "$out/err")"
  [ "$before" = "$(find "$out" -path "$out/tmp" -prune -o -print | sort | md5sum)" ] || fail "$1 wrote something"
}
expect_refusal "$out/demo.scr" "$out/x" "about.txt already exists in $out/x"
cp "$out/demo.scr" "$out/evil.scr"
printf '../ev.txt' | dd of="$out/evil.scr" bs=1 seek=$((runtime + 7888)) conv=notrunc status=none
mkdir "$out/y"
expect_refusal "$out/evil.scr" "$out/y" "'../ev.txt' names a directory"
[ ! -e "$out/ev.txt" ] || fail "a file escaped"
cp "$out/demo.scr" "$out/cut.scr"
truncate -s $((runtime + 1000)) "$out/cut.scr"
expect_refusal "$out/cut.scr" "$out/y" "cut short before its file tables"
expect_refusal "$build/mrvx" "$out/y" "is a runtime without a package"
expect_refusal "$lean" "$out/y" "is a runtime without a package"

# The package plays until a signal ends it; its private directory goes with it.
for sig in TERM INT; do
  TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" SDL_VIDEODRIVER=offscreen "$out/demo.scr" /s \
    >"$out/play.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    ls "$out"/tmp/mrvx-*/demo.scn >/dev/null 2>&1 && break
    sleep 0.1
  done
  ls "$out"/tmp/mrvx-*/demo.scn >/dev/null 2>&1 || fail "package did not extract: $(cat "$out/play.log")"
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "package ended by itself: $(cat "$out/play.log")"
  kill -"$sig" "$pid"
  wait "$pid"
  [ -z "$(ls -A "$out/tmp")" ] || fail "SIG$sig left $(ls -A "$out/tmp")"
done
# SIGTERM at any moment of a start, from the first instant through extraction and start-up:
# the process ends and its private directory goes with it.
play() {  # arguments...: the package in the background, so that $! is the package itself
  TMPDIR="$out/tmp" XDG_CONFIG_HOME="$out/config" SDL_VIDEODRIVER=offscreen exec "$out/demo.scr" "$@" \
    >"$out/play.log" 2>&1
}
# Waits until the background shell has become the package: a signal sent before that
# would reach the shell, not the program.
running_package() {  # pid
  for _ in $(seq 1 500); do
    case "$(readlink "/proc/$1/exe" 2>/dev/null)" in *.scr) return 0 ;; esac
    sleep 0.01
  done
  fail "the package did not start: $(cat "$out/play.log")"
}
ends_clean() {  # pid what
  local ended=""
  kill -TERM "$1"
  for _ in $(seq 1 200); do kill -0 "$1" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
  [ -n "$ended" ] || { kill -KILL "$1"; fail "$2: still running 20 s after SIGTERM"; }
  wait "$1"
  [ -z "$(ls -A "$out/tmp")" ] || fail "$2: left $(ls -A "$out/tmp")"
}
for at in 0 0.05 0.1 0.2 0.4 0.8; do
  play /s &
  pid=$!
  running_package "$pid"
  sleep "$at"
  ends_clean "$pid" "SIGTERM after $at s"
done
# The saver settings extract the package too and wait for an answer that never comes.
play /c &
pid=$!
for _ in $(seq 1 200); do
  ls "$out"/tmp/mrvx-*/about.txt >/dev/null 2>&1 && break
  sleep 0.1
done
ls "$out"/tmp/mrvx-*/about.txt >/dev/null 2>&1 || fail "saver settings did not extract: $(cat "$out/play.log")"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "saver settings ended by themselves: $(cat "$out/play.log")"
ends_clean "$pid" "SIGTERM to the saver settings"
echo "package cli: all passed"
