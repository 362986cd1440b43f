#!/usr/bin/env bash
# Makes the video test fixtures in the folder given, with the ffmpeg tool.
# Each file is small and shows one thing a player must get right.
set -euo pipefail
out="$1"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -v error -nostdin -y "$@"; }

# Three solid frames, red, green and blue, uncompressed at 25 frames a
# second: which frame the texture shows is plain from its colour.
ff -f lavfi -i "nullsrc=s=64x48:r=25,format=rgb24,geq=r='if(eq(N\,0)\,255\,0)':g='if(eq(N\,1)\,255\,0)':b='if(eq(N\,2)\,255\,0)'" \
   -frames:v 3 -c:v rawvideo -pix_fmt bgr24 three.avi

# Solid red frames whose alpha is 0, in a codec that keeps alpha.
ff -f lavfi -i "color=c=red@0:s=64x48:r=25,format=rgba" -frames:v 3 -c:v png -pix_fmt rgba transparent.avi

# The same moving test picture in the codecs AVI files commonly hold.
ff -f lavfi -i testsrc2=s=320x240:r=25 -frames:v 10 -c:v mpeg4 -q:v 2 mpeg4.avi
ff -f lavfi -i testsrc2=s=320x240:r=25 -frames:v 10 -c:v mjpeg -q:v 2 mjpeg.avi
ff -f lavfi -i testsrc2=s=320x240:r=25 -frames:v 6 -c:v rawvideo -pix_fmt bgr24 raw.avi
# B-frames come out of the decoder later than their packets go in.
ff -f lavfi -i testsrc2=s=320x240:r=25 -frames:v 10 -c:v libx264 -bf 2 -g 5 h264.avi

# 29.97 frames a second: 300 frames last 10010 ms.
ff -f lavfi -i testsrc2=s=32x32:r=30000/1001 -frames:v 300 -c:v mpeg4 ntsc.avi

# Matroska does not count its frames; 7 frames at 25 a second.
ff -f lavfi -i testsrc2=s=64x48:r=25 -frames:v 7 -c:v mjpeg matroska.mkv

# An audio stream before the video stream, and audio alone.
ff -f lavfi -i sine=d=1 -f lavfi -i testsrc2=s=160x120:r=25:d=0.4 -map 0:a -map 1:v \
   -c:a pcm_s16le -c:v mjpeg -q:v 2 audio-first.avi
ff -f lavfi -i sine=d=0.5 -c:a pcm_s16le audio-only.avi

# A video format FFmpeg knows no decoder for.
ff -i mpeg4.avi -c:v copy -tag:v ZZZZ -strict -2 unsupported.avi

# Frame i of the "counted" clips shows a colour that encodes i: red, green
# and blue each hold one base-4 digit of i as 0, 85, 170 or 255, so a frame
# is known by its colour even after lossy coding. 20 frames at 25 a second.
counted="nullsrc=s=64x48:r=25,format=rgb24,geq=r='85*mod(N\,4)':g='85*mod(floor(N/4)\,4)':b='85*mod(floor(N/16)\,4)'"
count() { ff -f lavfi -i "$counted" -frames:v "$1" -pix_fmt yuv420p "${@:2}"; }
# Broadcast files: transport streams state no frame count and seek by
# searching, not by an index.
count 20 -c:v libx264 counted.ts
count 20 -c:v libx264 -g 5 -bf 2 counted-bframes.ts
count 20 -c:v libx264 counted.m2ts
# Elementary streams without a container: no count, no time stamps.
count 20 -c:v libx264 counted.h264
# Open GOPs: later keyframes have frames before them that refer back.
count 20 -c:v libx265 -x265-params log-level=none:keyint=8:min-keyint=8:open-gop=1:scenecut=0 counted-opengop.hevc
count 20 -c:v libx264 -bf 3 -x264-params open-gop=1:keyint=6:min-keyint=6:scenecut=0 counted-opengop.mp4
# Variable frame rate: every third frame lasts three times as long.
ff -f lavfi -i "$counted,setpts='(N+floor(N/3)*2)/25/TB'" -frames:v 20 -fps_mode passthrough \
   -c:v libx264 -pix_fmt yuv420p counted-vfr.mkv
# Cut without re-encoding from frame 15 (0.6 s) of 25 with keyframes every
# 10: the file holds frames 10 to 24 but its edit list shows 15 to 24.
count 25 -c:v libx264 -g 10 counted-25.mp4
ff -ss 0.6 -i counted-25.mp4 -c copy counted-cut.mp4
# Cut at frame 15 keeping the frames before the next keyframe, which
# cannot decode: only frames 20 to 24 play.
ff -i counted-25.mp4 -ss 0.6 -c copy -copyinkf counted-cut-nokey.mp4
rm counted-25.mp4
# The counted frames without loss, 60 of them, at the rates renders are
# made at: which frame is shown at which moment is plain.
for rate in 25 30000/1001 50; do
    ff -f lavfi -i "${counted/r=25/r=$rate}" -frames:v 60 -c:v rawvideo -pix_fmt bgr24 "counted-${rate/\//-}.avi"
done

# Lossless YUV: the test picture, and one grey, untagged (BT.601, limited).
ff -f lavfi -i testsrc2=s=320x240:r=25 -frames:v 3 -c:v ffv1 -pix_fmt yuv420p lossless.mkv
ff -f lavfi -i "color=c=0x808080:s=64x48:r=25" -frames:v 2 -c:v ffv1 -pix_fmt yuv420p grey.mkv
# (200, 60, 120) in YUV by the BT.709 matrix, and in full range by BT.601,
# each tagged so: read by the wrong matrix or range, it comes out far off.
ff -f lavfi -i "color=c=0xC83C78:s=64x48:r=25" -frames:v 2 -vf "scale=out_color_matrix=bt709:out_range=tv" \
   -c:v ffv1 -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv solid-709.mkv
ff -f lavfi -i "color=c=0xC83C78:s=64x48:r=25" -frames:v 2 -vf "scale=out_color_matrix=bt601:out_range=pc" \
   -c:v ffv1 -pix_fmt yuv420p -colorspace smpte170m -color_range pc solid-full.mkv

# Odd sizes: rows that are not whole words, a texture of no power of two.
ff -f lavfi -i "nullsrc=s=33x17:r=25,format=rgb24,geq=r='X*7':g='Y*15':b='N*100+X*3'" -frames:v 2 \
   -c:v rawvideo -pix_fmt bgr24 odd.avi

# One colour throughout, uncompressed: (200, 60, 120).
ff -f lavfi -i "nullsrc=s=64x48:r=25,format=rgb24,geq=r=200:g=60:b=120" -frames:v 2 -c:v rawvideo -pix_fmt bgr24 solid.avi

# H.264 with 200 bytes overwritten inside a frame three quarters of the
# way in: it plays, and the decoder reports the damage on the way.
ff -f lavfi -i testsrc2=s=160x120:r=25 -frames:v 20 -c:v libx264 -g 50 -bf 0 damaged.avi
printf 'Z%.0s' $(seq 1 200) | dd of=damaged.avi bs=1 seek=$(($(stat -c %s damaged.avi) * 3 / 4)) conv=notrunc status=none

# Cut inside the header, and inside the second frame: three.avi ends with
# its 56-byte index after three 9224-byte frame chunks.
size=$(stat -c %s three.avi)
head -c 300 three.avi > truncated-header.avi
head -c $((size - 56 - 9224 - 4612)) three.avi > truncated-data.avi

touch stamp
