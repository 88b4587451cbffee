#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (tools/packages.txt),
# asking apt-get only for those that are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
while read -r package; do
  [ -z "$package" ] && continue
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done < tools/packages.txt
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" != 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${missing[@]}"
fi
