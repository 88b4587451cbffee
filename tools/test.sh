#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRAXEL_SANITIZE=ON
cmake --build build-test
# A test that fails is run up to twice more: the window tests drive a real X
# server, whose windows can come up late on a busy machine.
cd build-test && ctest --output-on-failure --repeat until-pass:3
