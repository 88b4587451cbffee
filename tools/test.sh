#!/usr/bin/env bash
# Installs what is missing, builds everything (the programs, the tests, the
# benchmarks and the web page) with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; the tests of the Debian
# package make it as tools/package.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh tools/packages.txt tools/package-packages.txt tools/test-packages.txt
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRAXEL_SANITIZE=ON \
  -DTRAXEL_TESTS=ON -DTRAXEL_BENCHMARKS=ON
cmake --build build-test
cd build-test
# The tests that drive a real X server or browser (label "display") are
# tried up to twice more when they fail: their windows can come up late on a
# busy machine. Every other test runs once, so an intermittent fault shows.
status=0
ctest --output-on-failure -LE display || status=1
ctest --output-on-failure -L display --repeat until-pass:3 || status=1
exit $status
