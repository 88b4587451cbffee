#!/usr/bin/env bash
# Installs what the programs need, builds the two programs and the demo
# routes (nothing else), and starts one of them in a window on the user's
# route folder (--home: ~/.local/share/traxel, made on first use with the
# demo routes), the folder the installed programs use too.
#   start.sh [runner|builder] [OPTION...]     (the runner when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
program=runner
case "${1:-}" in
  runner | builder) program=$1; shift ;;
esac
bash tools/setup.sh tools/packages.txt
cmake -S . -B build -G Ninja
cmake --build build --target builder runner demo_routes
exec "build/$program" --home "$@"
