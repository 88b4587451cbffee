#!/usr/bin/env bash
# Installs what the programs need, builds the two programs and the demo
# routes (nothing else), and starts the runner in a window on the folder of
# demo routes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh tools/packages.txt
cmake -S . -B build -G Ninja
cmake --build build --target builder runner demo_routes
mkdir -p build/routes
cd build/routes
exec ../runner "$@"
