#!/usr/bin/env bash
# Soak test of the package player (not part of CI): a screen saver plays for hours, so a
# few kilobytes lost per scene become gigabytes.
#
# Builds two packages from one project of three short scenes (closed object and camera
# paths, fog keys, a video clip, a plug-in texture, a tracker module and a MIDI file; a
# package plays the music of its first scene, so one package starts with the module and the
# other with the MIDI file), ends a few starts of them with SIGTERM at different moments,
# then plays both side by side, each on its own Xvfb with SDL's disk audio driver, and
# samples every 10 seconds: resident memory, open descriptors, threads, the size of the
# private temporary directory. A screenshot every second tells which scene shows, by its
# background colour. Prints the samples and a verdict: of the samples after the first
# minute, the median of the last third holds less than 1 MB more resident memory than the
# median of the first third, and the median descriptors, threads and temporary bytes of
# the last third are no more than the most seen in the first (they come and go with each
# scene's clip and music; a single sample taken while a scene loads moves no median);
# every scene was seen again and again; music was heard; SIGTERM left no temporary
# directory behind.
#
# Usage: bench/soak.sh [DURATION] [BUILD_DIR]
#   DURATION  minutes, or a number with s, m or h (default 10m)
#   BUILD_DIR an optimised build (default build-plain; cmake -S . -B build-plain -G Ninja
#             -DCMAKE_BUILD_TYPE=RelWithDebInfo); the tools it needs are built there
# Output and logs stay in BUILD_DIR/soak/.
set -uo pipefail
HERE="$(cd "$(dirname "$0")/.." && pwd)"
DURATION="${1:-10}"
BUILD="$(cd "${2:-$HERE/build-plain}" && pwd)" || { echo "soak: no build directory" >&2; exit 2; }
case "$DURATION" in
  *s) SECONDS_TOTAL=${DURATION%s} ;;
  *m) SECONDS_TOTAL=$((${DURATION%m} * 60)) ;;
  *h) SECONDS_TOTAL=$((${DURATION%h} * 3600)) ;;
  *) SECONDS_TOTAL=$((DURATION * 60)) ;;
esac
[ "$SECONDS_TOTAL" -ge 90 ] 2>/dev/null || { echo "soak: the duration must be at least 90 seconds" >&2; exit 2; }
OUT="$BUILD/soak"
INTERVAL=10
WARMUP=60

PIDS=(); XVFBS=(); READERS=(); WATCHERS=()
cleanup() {
  for p in "${PIDS[@]}" "${WATCHERS[@]}" "${READERS[@]}"; do kill -KILL "$p" 2>/dev/null; done
  for p in "${XVFBS[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "soak: $*" >&2; exit 1; }

# ---- the packages ------------------------------------------------------------------------
ninja -C "$BUILD" mrvx mrvx-tool mrvx_soak_project >"$OUT.build.log" 2>&1 || fail "build failed: see $OUT.build.log"
rm -rf "$OUT"
mkdir -p "$OUT/proj"
for f in demo.x demo.bmp sphere2.x plasma.plg; do cp "$BUILD/$f" "$OUT/proj/" || fail "no $f in $BUILD"; done
# A 64 x 48 clip of 5 seconds at 25 frames per second, compressed as clips usually are.
ffmpeg -nostdin -y -v error -f lavfi -i "testsrc=s=64x48:r=25:d=5" -c:v mpeg4 -q:v 5 "$OUT/proj/clip.avi" ||
  fail "ffmpeg could not make the clip"
"$BUILD/mrvx_soak_project" "$OUT/proj" || fail "the scenes were not written"
echo "made by bench/soak.sh" >"$OUT/about.txt"
for p in soak midi; do
  "$BUILD/mrvx-tool" package "$OUT/proj/$p.MVPRJ" --info "$OUT/about.txt" -o "$OUT/$p.scr" 2>"$OUT/$p.tool.log" ||
    fail "mrvx-tool package $p: $(cat "$OUT/$p.tool.log")"
  [ -s "$OUT/$p.tool.log" ] && fail "mrvx-tool package $p warned: $(cat "$OUT/$p.tool.log")"
done
"$BUILD/mrvx-tool" extract "$OUT/soak.scr" --list | grep -q ' tune.xm$' || fail "the module is not in soak.scr"
"$BUILD/mrvx-tool" extract "$OUT/midi.scr" --list | grep -q ' tune.mid$' || fail "the MIDI file is not in midi.scr"

# ---- private X servers, sound sinks --------------------------------------------------------
start_xvfb() {  # name: sets DISPLAY_OF[name]
  local f="$OUT/$1.display"
  exec 3>"$f"
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp >"$OUT/$1.xvfb.log" 2>&1 &
  XVFBS+=($!)
  exec 3>&-
  for _ in $(seq 50); do [ -s "$f" ] && break; sleep 0.1; done
  [ -s "$f" ] || fail "Xvfb did not start"
  DISPLAY_OF[$1]=":$(head -n1 "$f")"
}
declare -A DISPLAY_OF PID_OF TMP_OF
# The disk driver writes into a pipe; a reader counts the seconds of 16-bit stereo sound
# (176400 bytes) that came and those in which some sample was not silent, so a soak of hours
# fills no disk.
start_sound_sink() {  # name
  mkfifo "$OUT/$1.audio"
  perl -e '
    my ($fifo, $status) = @ARGV; my ($seconds, $loud, $buf) = (0, 0, "");
    while (1) {
      open(my $in, "<", $fifo) or die; binmode $in;
      while (sysread($in, my $got, 65536)) {
        $buf .= $got;
        while (length $buf >= 176400) {
          my $second = substr($buf, 0, 176400, "");
          $seconds++;
          $loud++ if grep { abs($_) > 300 } unpack("s<*", $second);
          open(my $o, ">", "$status.part") or die; print $o "$seconds $loud\n"; close $o;
          rename "$status.part", $status;
        }
      }
      close $in;
    }' "$OUT/$1.audio" "$OUT/$1.sound" &
  READERS+=($!)
}

# Waits until the background shell has become the package: a signal sent before that
# would reach the shell, not the program.
running_package() {  # pid
  for _ in $(seq 500); do
    case "$(readlink "/proc/$1/exe" 2>/dev/null)" in *.scr) return 0 ;; esac
    sleep 0.01
  done
  fail "the package did not start"
}
play_env() {  # name command...: run in the background, so that $! is the package itself
  exec env DISPLAY="${DISPLAY_OF[$1]}" TMPDIR="$OUT/$1.tmp" XDG_CONFIG_HOME="$OUT/$1.config" XDG_DATA_HOME="$OUT/$1.config" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$OUT/$1.audio" "${@:2}"
}

for p in soak midi; do
  mkdir -p "$OUT/$p.tmp" "$OUT/$p.config"
  start_xvfb "$p"
  start_sound_sink "$p"
done

# ---- SIGTERM at different moments of a start ------------------------------------------------
# From the first instant (still extracting) through window, scene and music start-up to a
# playing scene: each time the process ends and its private directory goes with it.
echo "SIGTERM after (s):"
for p in soak midi; do
  for at in 0 0.05 0.1 0.2 0.4 0.8 1.5 3; do
    play_env "$p" "$OUT/$p.scr" /s >"$OUT/$p.term.log" 2>&1 &
    pid=$!
    running_package "$pid"
    sleep "$at"
    kill -TERM "$pid"
    ended=""
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
    [ -n "$ended" ] || fail "$p.scr did not end within 10 s of SIGTERM at $at s"
    wait "$pid"
    left=$(ls -A "$OUT/$p.tmp")
    [ -z "$left" ] || fail "$p.scr left $left behind after SIGTERM at $at s"
    printf ' %s:%s' "$p" "$at"
  done
done
# The saver settings ("/c") extract the package too and wait for their dialog's answer.
play_env soak "$OUT/soak.scr" /c >"$OUT/soak.setup.log" 2>&1 &
pid=$!
for _ in $(seq 100); do ls "$OUT"/soak.tmp/mrvx-*/about.txt >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the saver settings ended by themselves: $(cat "$OUT/soak.setup.log")"
kill -TERM "$pid"
ended=""
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
[ -n "$ended" ] || { kill -KILL "$pid"; fail "the saver settings did not end within 10 s of SIGTERM"; }
wait "$pid"
left=$(ls -A "$OUT/soak.tmp")
[ -z "$left" ] || fail "the saver settings left $left behind after SIGTERM"
echo " soak:/c  - no temporary directory left"

# ---- the soak ---------------------------------------------------------------------------------
# Background colour of each scene at the top left corner (the objects stay in the middle).
# The colour is the one channel well above the two others (blue, red, green), however the
# display's depth rounds it.
scene_of() {  # colour "r,g,b" -> scene name or "-"
  local r g b
  IFS=, read -r r g b <<<"$1"
  [ -n "$b" ] || { echo -; return; }
  if [ "$b" -gt $((r + 40)) ] && [ "$b" -gt $((g + 40)) ]; then echo orbit
  elif [ "$r" -gt $((g + 40)) ] && [ "$r" -gt $((b + 40)) ]; then echo fog
  elif [ "$g" -gt $((r + 40)) ] && [ "$g" -gt $((b + 40)) ]; then echo both
  else echo -; fi
}
watch_scenes() {  # name: one line per change of scene
  local last="" now c
  while kill -0 "${PID_OF[$1]}" 2>/dev/null; do
    c=$(DISPLAY="${DISPLAY_OF[$1]}" import -silent -window root -crop 1x1+2+2 -depth 8 txt:- 2>/dev/null |
        sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3/p')
    now=$(scene_of "$c")
    if [ "$now" != - ] && [ "$now" != "$last" ]; then echo "$(date +%s) $now" >>"$OUT/$1.scenes"; last=$now; fi
    sleep 1
  done
}

for p in soak midi; do
  : >"$OUT/$p.scenes"
  play_env "$p" "$OUT/$p.scr" /s >"$OUT/$p.log" 2>&1 &
  PID_OF[$p]=$!
  PIDS+=($!)
done
for p in soak midi; do
  for _ in $(seq 100); do
    TMP_OF[$p]=$(ls -d "$OUT/$p.tmp"/mrvx-* 2>/dev/null | head -n1)
    [ -n "${TMP_OF[$p]}" ] && break
    sleep 0.1
  done
  [ -n "${TMP_OF[$p]}" ] || fail "$p.scr made no private directory: $(cat "$OUT/$p.log")"
  watch_scenes "$p" &
  WATCHERS+=($!)
done

sample() {  # name -> "rss_kb fds threads tmp_bytes" or nothing when the process is gone
  local pid=${PID_OF[$1]} rss threads fds tmp
  [ -r "/proc/$pid/status" ] || return 1
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status")
  fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
  tmp=$(du -sb "${TMP_OF[$1]}" 2>/dev/null | cut -f1)
  [ -n "$rss" ] && echo "$rss $fds $threads ${tmp:-0}"
}
sounds() { [ -s "$OUT/$1.sound" ] && cat "$OUT/$1.sound" || echo "0 0"; }

echo "playing soak.scr (module first) and midi.scr (MIDI first) for $SECONDS_TOTAL s, a sample every $INTERVAL s"
printf '%6s | %-38s | %-38s\n' "" "soak.scr" "midi.scr"
printf '%6s | %9s %4s %4s %9s %7s | %9s %4s %4s %9s %7s\n' "time s" "rss kB" "fds" "thr" "tmp B" "scenes" \
  "rss kB" "fds" "thr" "tmp B" "scenes"
: >"$OUT/samples"
start=$(date +%s)
while :; do
  t=$(($(date +%s) - start))
  line=$(printf '%6d |' "$t")
  for p in soak midi; do
    s=$(sample "$p") || fail "$p.scr ended by itself after $t s: $(cat "$OUT/$p.log")"
    n=$(wc -l <"$OUT/$p.scenes")
    echo "$t $p $s $n" >>"$OUT/samples"
    set -- $s
    line+=$(printf ' %9d %4d %4d %9d %7d |' "$1" "$2" "$3" "$4" "$n")
  done
  echo "${line% |}"
  [ "$t" -ge "$SECONDS_TOTAL" ] && break
  sleep $((INTERVAL - ($(date +%s) - start) % INTERVAL))
done

# ---- ending, and the verdict ------------------------------------------------------------------
for p in soak midi; do kill -TERM "${PID_OF[$p]}"; done
verdict=0
say() { echo "  $*"; }
bad() { echo "  FAIL: $*"; verdict=1; }
echo "verdict (after the first minute, first third -> last third: the median of resident"
echo "memory; the most descriptors, threads and temporary bytes -> their median; a leak"
echo "raises the last third above the first, while a sample taken as a scene loads does not):"
for p in soak midi; do
  ended=""
  for _ in $(seq 100); do kill -0 "${PID_OF[$p]}" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
  [ -n "$ended" ] || bad "$p.scr did not end within 10 s of SIGTERM"
  read -r base_rss base_fds base_thr base_tmp rss fds thr tmp peak < <(awk -v p="$p" -v w="$WARMUP" '
      function median(i, from, to,   a, k, j, m, t) {
        for (k = from; k <= to; ++k) {
          t = v[i, k]
          for (j = ++m - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]
          a[j + 1] = t
        }
        return a[int((m + 1) / 2)]
      }
      function highest(i, from, to,   k, m) {
        m = v[i, from]
        for (k = from + 1; k <= to; ++k) if (v[i, k] > m) m = v[i, k]
        return m
      }
      $2 == p && $1 > w { ++n; for (i = 3; i <= 6; ++i) v[i, n] = $i; if ($3 > peak) peak = $3 }
      END {
        if (n < 6) { print "0 0 0 0 -1 -1 -1 -1 0"; exit }
        t = int(n / 3)
        print median(3, 1, t), highest(4, 1, t), highest(5, 1, t), highest(6, 1, t),
              median(3, n - t + 1, n), median(4, n - t + 1, n), median(5, n - t + 1, n), median(6, n - t + 1, n), peak
      }' "$OUT/samples")
  [ "$rss" -ge 0 ] || bad "$p.scr: fewer than six samples after the first minute"
  grow=$((rss - base_rss))
  say "$p.scr: rss $base_rss -> $rss kB ($grow kB, peak $peak kB), fds $base_fds -> $fds, threads $base_thr -> $thr, temp dir $base_tmp -> $tmp B"
  [ "$grow" -lt 1024 ] || bad "$p.scr: resident memory grew by $grow kB"
  [ "$fds" -le "$base_fds" ] || bad "$p.scr: open descriptors grew from at most $base_fds to a median of $fds"
  [ "$thr" -le "$base_thr" ] || bad "$p.scr: threads grew from at most $base_thr to a median of $thr"
  [ "$tmp" -le "$base_tmp" ] || bad "$p.scr: the temporary directory grew from at most $base_tmp to a median of $tmp bytes"
  changes=$(wc -l <"$OUT/$p.scenes")
  rounds=$(awk '{ n[$2]++ } END { m = -1; for (s in n) if (m < 0 || n[s] < m) m = n[s]; print (length(n) == 3 ? m : 0) }' "$OUT/$p.scenes")
  say "$p.scr: $changes scene changes, each of the three scenes shown at least $rounds times"
  [ "$rounds" -ge 3 ] || bad "$p.scr: the sequence did not go round the three scenes three times"
  read -r heard loud < <(sounds "$p")
  say "$p.scr: $heard s of sound written, $loud s of it not silent"
  [ "$loud" -ge $((SECONDS_TOTAL / 2)) ] || bad "$p.scr: the music was heard for $loud s only"
  left=$(ls -A "$OUT/$p.tmp")
  [ -z "$left" ] || bad "$p.scr left $left behind after SIGTERM"
done
PIDS=()
[ "$verdict" = 0 ] && echo "soak: passed" || echo "soak: FAILED"
exit "$verdict"
