#!/usr/bin/env bash
# A titled clip, side by side: Velmora's `velmora render` and FFmpeg's
# drawtext filter on the same generated clip, best of three runs each.
# Two jobs: H.264 files with the same encoder settings, and the same frames
# written uncompressed as a YUV4MPEG2 stream to /dev/null (Velmora's `-o -`,
# FFmpeg's yuv4mpegpipe), so that both sides make every frame and only the
# drawing is compared. Each at 250 frames and at 1,500 (a minute; the clip
# loops), with the logo and without it. For each: the wall time, the
# processor time (user + system) and the peak memory of both sides, and
# FFmpeg's over Velmora's (above 1.0: Velmora is faster or uses less).
# Then every frame drawn with OpenGL (VELMORA_COMPOSITE=0) for comparison,
# Velmora's own --stats, and last the window's frame times on the same
# scene (velmora screenshot --stats, under xvfb-run without a display).
#
#   bench/titled-clip.sh [VELMORA_BINARY]   (default build-rel/velmora)
#
# The job: a 320x240 MJPEG clip of 250 frames, scaled to the 720x576 stage,
# with a spinning 7-letter logo word over it and 30 lines of text printed
# all at once at 16 points (FFmpeg draws the same lines with a second
# drawtext, and the logo word flat).
#
# Encoder settings on both sides, as Velmora's H.264 writer sets them:
# libx264, preset veryfast, CRF 18, yuv420p, a keyframe every 50 frames.
set -euo pipefail
cd "$(dirname "$0")/.."

velmora=$(realpath "${1:-build-rel/velmora}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

font=$(fc-match -f '%{file}' 'Liberation Sans')
ffmpeg -v error -f lavfi -i "testsrc2=size=320x240:rate=25" -frames:v 250 -c:v mjpeg -q:v 3 "$work/clip.avi"
for line in $(seq 1 30); do echo "Line $line of the credits, printed all at once"; done >"$work/lines.txt"
cat >"$work/scene.json" <<JSON
{
  "texts": [ { "file": "lines.txt", "face": "Liberation Sans", "pointSize": 16, "colour": [1, 1, 1, 1],
               "printMethod": "all", "location": "TL" } ],
  "logos": [ { "text": "Velmora", "face": "Liberation Sans", "scale": 1.4,
               "outlineColour": [0.5, 0.7, 0.9, 0.9], "fillColour": [1.0, 0.7, 0.2, 0.8],
               "spinSpeed": [0, 3, 0] } ],
  "background": "clip.avi"
}
JSON
sed '/"logos"/,/spinSpeed/d' "$work/scene.json" >"$work/nologo.json"

x264=(-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -g 50)
lines="scale=720:576,drawtext=fontfile=$font:textfile=$work/lines.txt:fontsize=16:fontcolor=white:x=10:y=10"
drawtext="$lines,drawtext=fontfile=$font:text=Velmora:fontsize=96:fontcolor=orange:x=(w-tw)/2:y=(h-th)/2"

# Runs a command three times, its standard output to /dev/null; prints
# the best wall time and the best processor time (user + system) in
# seconds, and the largest peak memory in MB.
measure() {
    local wall="" cpu="" memory=0
    for _ in 1 2 3; do
        /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
        read -r e u s kb <<<"$(tail -1 "$work/time")"
        wall=$(awk -v a="$wall" -v b="$e" 'BEGIN { print (a == "" || b < a) ? b : a }')
        cpu=$(awk -v a="$cpu" -v b="$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')" \
            'BEGIN { print (a == "" || b < a) ? b : a }')
        memory=$(( kb > memory ? kb : memory ))
    done
    awk -v w="$wall" -v c="$cpu" -v m="$memory" 'BEGIN { printf "%.2f %.2f %.0f\n", w, c, m / 1024 }'
}

report() {
    local what=$1 frames=$2 velmora=$3 ffmpeg=$4
    read -r vw vc vm <<<"$velmora"
    read -r fw fc fm <<<"$ffmpeg"
    printf '%-30s Velmora %6.2f s wall %6.2f s cpu %4d MB   FFmpeg %6.2f s wall %6.2f s cpu %4d MB   ratio wall %.2f cpu %.2f memory %.2f (%.0f frames a second)\n' \
        "$what" "$vw" "$vc" "$vm" "$fw" "$fc" "$fm" \
        "$(awk -v v="$vw" -v f="$fw" 'BEGIN { print f / v }')" "$(awk -v v="$vc" -v f="$fc" 'BEGIN { print f / v }')" \
        "$(awk -v v="$vm" -v f="$fm" 'BEGIN { print v / f }')" "$(awk -v v="$vw" -v n="$frames" 'BEGIN { print n / v }')"
}

echo "titled clip: 320x240 MJPEG to 720x576, 30 lines, a spinning 7-letter logo; best of 3 on $(nproc) cores"
echo "(memory ratio: Velmora's over FFmpeg's)"
for frames in 250 1500; do
    # FFmpeg loops the 250-frame clip as Velmora does.
    input=(-stream_loop -1 -i "$work/clip.avi" -frames:v "$frames")
    for logo in with without; do
        scene=$work/scene.json filter=$drawtext
        if [ "$logo" = without ]; then scene=$work/nologo.json filter=$lines; fi
        report "$frames frames, H.264, $logo logo" "$frames" \
            "$(measure "$velmora" render "$scene" -o "$work/velmora.mp4" --frames "$frames" --quiet)" \
            "$(measure ffmpeg -v error -y "${input[@]}" -vf "$filter" "${x264[@]}" "$work/ffmpeg.mp4")"
        report "$frames frames, stream, $logo logo" "$frames" \
            "$(measure "$velmora" render "$scene" -o - --frames "$frames" --quiet)" \
            "$(measure ffmpeg -v error -y "${input[@]}" -vf "$filter" -pix_fmt yuv420p -f yuv4mpegpipe -)"
    done
done
input=(-i "$work/clip.avi" -frames:v 250)
report "250 frames, H.264, all OpenGL" 250 \
    "$(VELMORA_COMPOSITE=0 measure "$velmora" render "$work/scene.json" -o "$work/velmora.mp4" --frames 250 --quiet)" \
    "$(measure ffmpeg -v error -y "${input[@]}" -vf "$drawtext" "${x264[@]}" "$work/ffmpeg.mp4")"
echo "Velmora's stages for the .mp4 and the stream:"
"$velmora" render "$work/scene.json" -o "$work/velmora.mp4" --frames 250 --quiet --stats
"$velmora" render "$work/scene.json" -o - --frames 250 --quiet --stats >/dev/null
# The frames a second here leave out the start of the process and its
# set-up; the ratios above count them, as FFmpeg's time does its own.
# The same scene in the window, on its 40 ms timer; Xvfb stands in for a
# display where there is none.
echo "The window on the same scene:"
if [ -n "${DISPLAY:-}" ]; then
    "$velmora" screenshot "$work/scene.json" -o "$work/window.png" --frames 250 --stats
elif command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$velmora" screenshot "$work/scene.json" -o "$work/window.png" --frames 250 --stats
else
    echo "  (no display and no xvfb-run: not measured)"
fi
