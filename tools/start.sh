#!/usr/bin/env bash
# Installs what the programs need, builds the two programs and the demo
# routes (nothing else: the preset release), and starts one of them in a
# window on the user's route folder (--home: ~/.local/share/traxel, made on
# first use with the demo routes), the folder the installed programs use too.
#   start.sh [runner|builder] [OPTION...]     (the runner when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
program=runner
case "${1:-}" in
  runner | builder) program=$1; shift ;;
esac
bash tools/setup.sh tools/packages.txt
cmake --preset release
cmake --build --preset release
exec "build/$program" --home "$@"
