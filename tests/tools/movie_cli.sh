#!/usr/bin/env bash
# mrvx-tool movie: the demo scene as a movie that ffprobe reads with the asked frame count
# and size, the same frames on every run, and refusals that leave no file behind.
set -u
tool="$1"; data="$2"; out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v ffprobe >/dev/null || fail "ffprobe is missing (scripts/setup.sh installs ffmpeg)"
cp "$data/demo.scn" "$data/demo.x" "$data/demo.bmp" "$data/sphere2.x" "$out/"
cd "$out"

# Frames and size as ffprobe counts them, decoding every frame.
probe() {
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,nb_read_frames -of csv=p=0 "$1"
}

# seconds x fps frames, in every depth and size the tool offers a movie in.
while read -r mode seconds fps want; do
  "$tool" movie demo.scn --mode "$mode" --seconds "$seconds" --fps "$fps" -o "m$mode.mp4" 2> log.txt ||
    fail "$mode: $(cat log.txt)"
  got=$(probe "m$mode.mp4")
  [ "$got" = "$want" ] || fail "$mode ${seconds}s at $fps fps: ffprobe says '$got', expected '$want'"
  grep -q "frame $(echo "$want" | cut -d, -f3) of $(echo "$want" | cut -d, -f3)" log.txt ||
    fail "$mode: no progress line up to the last frame"
done <<'EOF'
640x480x16 1 12 640,480,12
800x600x24 0.5 25 800,600,13
1024x768x32 1.5 10 1024,768,15
EOF
codec=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 m640x480x16.mp4)
case "$codec" in h264|mpeg4) ;; *) fail "codec $codec is neither H.264 nor MPEG-4 part 2" ;; esac

# The movie keeps its own time: two runs give the same pictures, and the scene moves
# between the first frame and the last.
"$tool" movie demo.scn --mode 640x480x32 --seconds 1 --fps 8 -o a.mp4 2>/dev/null || fail "run a"
"$tool" movie demo.scn --mode 640x480x32 --seconds 1 --fps 8 -o b.mp4 2>/dev/null || fail "run b"
ffmpeg -v error -i a.mp4 -f framemd5 a.md5 && ffmpeg -v error -i b.mp4 -f framemd5 b.md5 || fail "decoding"
diff <(grep -v '^#' a.md5) <(grep -v '^#' b.md5) >/dev/null || fail "two runs gave different frames"
[ "$(grep -v '^#' a.md5 | awk -F, '{print $6}' | sort -u | wc -l)" -gt 1 ] || fail "the scene stood still"

# Refusals: exit code 1, a message naming the fault, and no movie or temporary file; an
# existing movie of that name stays as it was.
echo "an older movie" > keep.mp4
head -c -1 demo.scn > cut.scn
mkdir sub
while IFS='|' read -r args message; do
  before=$(ls -A | sort)
  msg=$("$tool" movie $args 2>&1); rc=$?
  [ $rc -eq 1 ] || fail "'$args' gave exit code $rc"
  echo "$msg" | grep -qF -- "$message" || fail "'$args': expected '$message' in: $msg"
  [ "$(ls -A | sort)" = "$before" ] || fail "'$args' left files: $(ls -A)"
  [ "$(cat keep.mp4)" = "an older movie" ] || fail "'$args' changed an existing movie"
done <<'EOF'
demo.scn --mode 640x480 --seconds 1 -o keep.mp4|640x480 is no display mode
demo.scn --mode 641x480x32 --seconds 1 -o keep.mp4|is no display mode
demo.scn --mode 640x480x32 --seconds 0 -o keep.mp4|--seconds 0 is no length
demo.scn --mode 640x480x32 --seconds abc -o keep.mp4|--seconds abc is no length
demo.scn --mode 640x480x32 --seconds nan -o keep.mp4|--seconds nan is no length
demo.scn --mode 640x480x32 --seconds 1 --fps 0 -o keep.mp4|--fps 0 is no frame rate
demo.scn --mode 640x480x32 --seconds 1 --fps 2.5 -o keep.mp4|--fps 2.5 is no frame rate
demo.scn --mode 640x480x32 --seconds 0.01 --fps 10 -o keep.mp4|shorter than one frame
demo.scn --mode 640x480x32 --seconds 1|-o is missing
demo.scn --seconds 1 -o keep.mp4|--mode is missing
demo.scn --mode 640x480x32 -o keep.mp4|--seconds is missing
demo.scn --mode 640x480x32 --seconds 1 -o|-o needs a value
demo.scn --mode 640x480x32 --seconds 1 --loud -o keep.mp4|unexpected argument '--loud'
demo.x --mode 640x480x32 --seconds 1 -o keep.mp4|only scene files
missing.scn --mode 640x480x32 --seconds 1 -o keep.mp4|missing.scn: no such file
cut.scn --mode 640x480x32 --seconds 1 -o keep.mp4|cut.scn:
demo.scn --mode 640x480x32 --seconds 1 -o movie.xyz|no movie format
demo.scn --mode 640x480x32 --seconds 1 -o nodir/keep.mp4|cannot create a file beside it
EOF
# FFmpeg is opened when a movie is made: one that cannot be loaded is named, and nothing
# is written.
soname=$(ldconfig -p | grep -o 'libavformat\.so\.[0-9]*' | head -1)
[ -n "$soname" ] || fail "no libavformat in the loader's cache"
mkdir broken && : > "broken/$soname"
before=$(ls -A | sort)
msg=$(LD_LIBRARY_PATH="$PWD/broken" "$tool" movie demo.scn --mode 640x480x32 --seconds 1 -o keep.mp4 2>&1); rc=$?
[ $rc -eq 1 ] || fail "a broken $soname gave exit code $rc: $msg"
echo "$msg" | grep -qF "cannot load $soname" || fail "a broken $soname was not named: $msg"
[ "$(ls -A | sort)" = "$before" ] || fail "a broken $soname left files: $(ls -A)"
[ "$(cat keep.mp4)" = "an older movie" ] || fail "a broken $soname changed an existing movie"

echo "movie_cli: passed"
