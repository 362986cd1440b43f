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
# 4 frames at 2000 a second: less than a millisecond each.
ff -f lavfi -i testsrc2=s=64x48:r=2000 -frames:v 4 -c:v rawvideo -pix_fmt bgr24 -f nut fast.nut

# An audio stream before the video stream, and audio alone.
ff -f lavfi -i sine=d=1 -f lavfi -i testsrc2=s=160x120:r=25:d=0.4 -map 0:a -map 1:v \
   -c:a pcm_s16le -c:v mjpeg -q:v 2 audio-first.avi
ff -f lavfi -i sine=d=0.5 -c:a pcm_s16le audio-only.avi

# A video format FFmpeg knows no decoder for.
ff -i mpeg4.avi -c:v copy -tag:v ZZZZ -strict -2 unsupported.avi

# Cut inside the header, and inside the second frame: three.avi ends with
# its 56-byte index after three 9224-byte frame chunks.
size=$(stat -c %s three.avi)
head -c 300 three.avi > truncated-header.avi
head -c $((size - 56 - 9224 - 4612)) three.avi > truncated-data.avi

touch stamp
