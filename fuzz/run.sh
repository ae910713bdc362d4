#!/usr/bin/env bash
# Fuzzes every target (or the targets named) for SECONDS each: builds the
# fuzz configuration (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each target on its
# seeds and regression inputs, going on past a crash. Not part of CI.
#
#   fuzz/run.sh SECONDS [TARGET...]     e.g. fuzz/run.sh 60 rtf_reader
#
# Inputs that reach new code gather in build/fuzz/corpus/<target>/ (kept for
# the next run); inputs that crash, hang or run out of memory land in
# build/fuzz/crashes/<target>/, listed at the end. To shrink one:
#   build/fuzz/fuzz/<target>_fuzz -minimize_crash=1 -runs=100000 FILE
# A fixed crash's input goes to fuzz/regression/<target>/, where ./test.sh
# replays it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds="$1"
shift
wanted=("$@")

"$root/scripts/install-deps.sh"
# libFuzzer's runtime comes with clang's compiler runtime package.
if ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q 'install ok installed'; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends libclang-rt-dev
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLX_FUZZ=ON \
  -DVLX_TESTS=OFF -DVLX_BENCH=OFF "${launcher[@]}" >/dev/null
targets=()
while read -r name _; do
  if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then targets+=("$name"); fi
done <"$build/fuzz/targets.txt"
for name in "${wanted[@]}"; do
  if [[ " ${targets[*]} " != *" $name "* ]]; then
    echo "fuzz/run.sh: no target named $name" >&2
    exit 2
  fi
done
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzz}"

export LSAN_OPTIONS="suppressions=$root/fuzz/lsan_suppressions.txt"
for name in "${targets[@]}"; do
  folders=()
  while read -r line rest; do
    if [ "$line" = "$name" ]; then read -r -a folders <<<"$rest"; fi
  done <"$build/fuzz/targets.txt"
  corpus="$build/corpus/$name"
  crashes="$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  options=(-max_total_time="$seconds" -timeout=10 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
           -artifact_prefix="$crashes/")
  [ -f "$build/fuzz/$name.dict" ] && options+=(-dict="$build/fuzz/$name.dict")
  echo "== $name: $seconds s (log in $build/$name.log)"
  # New inputs go to the first folder only; the seeds and regression inputs stay as they are.
  "$build/fuzz/${name}_fuzz" "${options[@]}" "$corpus" "${folders[@]}" >"$build/$name.log" 2>&1 || true
  grep -E '^#[0-9]+:' "$build/$name.log" | tail -n 1 || true
done

echo
found=0
for name in "${targets[@]}"; do
  for file in "$build/crashes/$name"/*; do
    [ -f "$file" ] || continue
    echo "$file"
    found=$((found + 1))
  done
done
echo "fuzz/run.sh: $found crash input(s) in $build/crashes/"
