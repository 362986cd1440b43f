#!/usr/bin/env bash
# Makes background.avi, the looping clip behind the demo scene: a slow
# plasma of deep blues, 256 by 256, 4 seconds at 25 frames a second. Every
# term of the picture repeats within 4 seconds, so the loop has no seam.
set -euo pipefail
cd "$(dirname "$0")"
ffmpeg -v error -nostdin -y -f lavfi \
  -i "nullsrc=s=256x256:r=25:d=4,format=gbrp,geq=r='55+30*sin(2*PI*(X/256+T/4))+20*sin(2*PI*(Y/128-T/2))':g='35+25*sin(2*PI*(Y/256+X/512-T/4))':b='110+60*sin(2*PI*(hypot(X-128\,Y-128)/128-T/2))'" \
  -c:v mpeg4 -q:v 3 background.avi
