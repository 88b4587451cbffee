#!/usr/bin/env bash
# Installs what is missing, builds both programs and the demo routes, and
# starts the runner in a window on the folder of demo routes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja
cmake --build build
mkdir -p build/routes
cd build/routes
exec ../runner "$@"
