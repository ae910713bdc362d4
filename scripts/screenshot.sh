#!/usr/bin/env bash
# Makes docs/screenshot.png, the picture the README shows: the program's main
# window with a document from the corpus, as it shows on a virtual X server.
# VLX_BUILD names another build tree to take the program from (the release
# configuration is built by default).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VLX_BUILD:-$here/build/release}"
if [ -z "${VLX_BUILD:-}" ]; then
  "$here/scripts/install-deps.sh"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target vellumix
fi
out="$(mktemp -d)"
display=":$((90 + RANDOM % 9))"
cleanup() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1280x860x24 >/dev/null 2>&1 &
server=$!
sleep 1
cp "$here/../shared/corpus/rtf/tika__testRTFVarious.rtf" "$out/Sample.rtf"
# The corpus is read-only and cp keeps that: a read-only copy would open
# read-only, with the formatting controls greyed.
chmod u+w "$out/Sample.rtf"
DISPLAY="$display" VLX_DISPLAY=gtk VLX_STARTUP_TRACE=1 HOME="$out" TMPDIR="$out" \
  "$build/vellumix" -sfn "$out/Vellumix.ini" -dss "$out/Sample.rtf" 2>"$out/log" &
program=$!
for _ in $(seq 200); do
  grep -q "first idle" "$out/log" 2>/dev/null && break
  sleep 0.1
done
sleep 1
window="$(DISPLAY="$display" xdotool search --onlyvisible --name '^Vellumix' | head -1)"
eval "$(DISPLAY="$display" xdotool getwindowgeometry --shell "$window")"
/usr/bin/python3 - "$display" "$X" "$Y" "$WIDTH" "$HEIGHT" "$here/docs/screenshot.png" <<'EOF'
import sys
from PIL import ImageGrab
display, x, y, w, h, target = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
ImageGrab.grab(xdisplay=display).crop((x, y, x + w, y + h)).save(target)
EOF
echo "docs/screenshot.png"
