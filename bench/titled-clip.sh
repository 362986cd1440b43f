#!/usr/bin/env bash
# A titled clip, side by side: Velmora's `velmora render` and FFmpeg's
# drawtext filter on the same generated clip, with the same H.264 encoder
# settings, three runs each; then drawing alone (Velmora to a last-frame
# PNG, FFmpeg to its null output). Each job at 250 frames and at 1,500
# (a minute; the clip loops), Velmora both ways: frames composed on the
# processor with only the logo drawn by OpenGL (the default), and every
# frame drawn by OpenGL (VELMORA_COMPOSITE=0). The same scene without its
# logo shows the memory of a render that needs no 3D. Prints the best of
# three wall times, the peak memory of each, and FFmpeg's time over
# Velmora's (above 1.0: Velmora is faster), then Velmora's own --stats.
# Last, the window's frame times on the same scene (velmora screenshot
# --stats, under xvfb-run without a display).
#
#   bench/titled-clip.sh [VELMORA_BINARY]   (default build-rel/velmora)
#
# The job: a 320x240 MJPEG clip of 250 frames, scaled to the 720x576 stage,
# with a spinning 7-letter logo word over it and 30 lines of text printed
# all at once at 16 points (FFmpeg draws the same lines with a second
# drawtext).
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
drawtext="scale=720:576,drawtext=fontfile=$font:textfile=$work/lines.txt:fontsize=16:fontcolor=white:x=10:y=10"
drawtext+=",drawtext=fontfile=$font:text=Velmora:fontsize=96:fontcolor=orange:x=(w-tw)/2:y=(h-th)/2"

# Runs a command three times; prints the best wall time in seconds and
# the largest peak memory in MB.
measure() {
    local best="" memory=0
    for _ in 1 2 3; do
        local start end kb
        start=$(date +%s.%N)
        /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
        end=$(date +%s.%N)
        kb=$(tail -1 "$work/rss")
        best=$(awk -v a="$best" -v b="$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" \
            'BEGIN { print (a == "" || b < a) ? b : a }')
        memory=$(( kb > memory ? kb : memory ))
    done
    awk -v t="$best" -v m="$memory" 'BEGIN { printf "%.2f %.0f\n", t, m / 1024 }'
}

report() {
    local what=$1 frames=$2 velmora=$3 ffmpeg=$4
    read -r vt vm <<<"$velmora"
    read -r ft fm <<<"$ffmpeg"
    printf '%-34s Velmora %6.2f s %5d MB   FFmpeg %6.2f s %5d MB   ratio %.2f (%.0f frames a second)\n' \
        "$what" "$vt" "$vm" "$ft" "$fm" "$(awk -v v="$vt" -v f="$ft" 'BEGIN { print f / v }')" \
        "$(awk -v v="$vt" -v n="$frames" 'BEGIN { print n / v }')"
}

echo "titled clip: 320x240 MJPEG to 720x576, 30 lines, a spinning 7-letter logo; best of 3 on $(nproc) cores"
for frames in 250 1500; do
    # FFmpeg loops the 250-frame clip as Velmora does.
    input=(-stream_loop -1 -i "$work/clip.avi" -frames:v "$frames")
    encode_ffmpeg=$(measure ffmpeg -v error -y "${input[@]}" -vf "$drawtext" "${x264[@]}" "$work/ffmpeg.mp4")
    draw_ffmpeg=$(measure ffmpeg -v error -y "${input[@]}" -vf "$drawtext" -f null -)
    for composite in 1 0; do
        export VELMORA_COMPOSITE=$composite
        path=$([ "$composite" = 1 ] && echo composed || echo "all OpenGL")
        report "$frames frames, H.264, $path" "$frames" \
            "$(measure "$velmora" render "$work/scene.json" -o "$work/velmora.mp4" --frames "$frames" --quiet)" \
            "$encode_ffmpeg"
        report "$frames frames, drawing alone, $path" "$frames" \
            "$(measure "$velmora" render "$work/scene.json" -o "$work/last.png" --frames "$frames" --quiet)" \
            "$draw_ffmpeg"
    done
    unset VELMORA_COMPOSITE
done
nologo_ffmpeg=$(measure ffmpeg -v error -y -i "$work/clip.avi" \
    -vf "scale=720:576,drawtext=fontfile=$font:textfile=$work/lines.txt:fontsize=16:fontcolor=white:x=10:y=10" \
    "${x264[@]}" "$work/ffmpeg.mp4")
report "250 frames, H.264, no logo" 250 \
    "$(measure "$velmora" render "$work/nologo.json" -o "$work/velmora.mp4" --frames 250 --quiet)" "$nologo_ffmpeg"
echo "Velmora's stages for the .mp4, composed and all OpenGL:"
"$velmora" render "$work/scene.json" -o "$work/velmora.mp4" --frames 250 --quiet --stats
VELMORA_COMPOSITE=0 "$velmora" render "$work/scene.json" -o "$work/velmora.mp4" --frames 250 --quiet --stats
# The frames a second here leave out the start of the process and its
# set-up; the ratio above counts them, as FFmpeg's time does its own.
echo "Velmora's stages drawing alone:"
"$velmora" render "$work/scene.json" -o "$work/last.png" --frames 250 --quiet --stats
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
