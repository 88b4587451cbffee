#!/usr/bin/env bash
# Installs what is missing, builds everything (the programs, the tests, the
# benchmarks and the web page) with AddressSanitizer and
# UndefinedBehaviorSanitizer (the preset asan), and runs every test: the
# test presets unit (in parallel), display, package and web
# (CMakePresets.json). No test installs anything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --npm tools/packages.txt tools/package-packages.txt tools/test-packages.txt
cmake --preset asan
cmake --build --preset asan
# The tests that drive a real X server or browser (display, web) are tried
# up to twice more when they fail: their windows can come up late on a busy
# machine. Every other test runs once, so an intermittent fault shows.
status=0
ctest --preset unit || status=1
# The package's tests begin by making the package, a build of its own that
# keeps the processor busy while the windows' and the browser's tests
# mostly wait: they run meanwhile, and the package's report follows theirs.
log=build-test/package-tests.log
ctest --preset package >"$log" 2>&1 &
package=$!
ctest --preset display || status=1
ctest --preset web || status=1
wait "$package" || status=1
cat "$log"
exit $status
