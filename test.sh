#!/usr/bin/env bash
# Checks the code format, builds the test configuration (Debug,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
scripts/check-format.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLX_SANITIZE=ON
cmake --build build/test
cd build/test
ctest --output-on-failure -j"$(nproc)" -E '^GtkDisplay'
# The desktop display driver's tests, on a virtual X server of their own.
xvfb-run -a ctest --output-on-failure -R '^GtkDisplay'

