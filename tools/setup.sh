#!/usr/bin/env bash
# Installs the Debian packages named in the given lists (tools/packages.txt
# when none is given), asking apt-get only for those that are missing.
#   setup.sh [LIST...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 0 ] && set -- tools/packages.txt
missing=()
for list in "$@"; do
  while read -r package _; do
    case "$package" in ''|'#'*) continue ;; esac
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done < "$list"
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" != 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${missing[@]}"
fi
