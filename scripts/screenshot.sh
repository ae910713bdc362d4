#!/usr/bin/env bash
# Makes docs/screenshot.png, the picture the README shows: the first page of a
# document from the corpus as Vellumix lays it out and paints it. The program
# has no main window yet, so the picture is a painted page (vlxtool render);
# it becomes a grab of the window once the window exists.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vlxtool vellumix_hyphenation
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$build/tools/vlxtool" render "$here/../shared/corpus/rtf/tika__testRTFVarious.rtf" "$out" --dpi 72 --pages 1-1
cp "$out/page-001.png" "$here/docs/screenshot.png"
echo "docs/screenshot.png"
