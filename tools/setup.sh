#!/usr/bin/env bash
# Installs the Debian packages named in the given lists (tools/packages.txt
# when none is given), asking apt-get only for those that are missing; a
# package counts as there when an installed one provides it (as a Node.js
# from elsewhere provides npm).
#   setup.sh [--check] [--npm] [LIST...]
# --check  installs nothing: names the missing packages and fails when any
#          is (what a build or test that must not install calls)
# --npm    also installs the page's test tools, the npm packages of
#          web/package-lock.json, into web/node_modules (npm ci; no browser
#          is downloaded: the tests drive Debian's chromium)
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
npm=false
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=true; shift ;;
    --npm) npm=true; shift ;;
    *) break ;;
  esac
done
[ $# -eq 0 ] && set -- tools/packages.txt
provided=" $(dpkg-query -W -f '${db:Status-Abbrev} ${Provides}\n' 2>/dev/null |
  sed -n 's/^ii *//p' | sed 's/([^)]*)//g' | tr ',\n' '  ') "
missing=()
for list in "$@"; do
  while read -r package _; do
    case "$package" in ''|'#'*) continue ;; esac
    dpkg -s "$package" >/dev/null 2>&1 && continue
    [[ "$provided" == *" $package "* ]] && continue
    missing+=("$package")
  done < "$list"
done
if [ ${#missing[@]} -gt 0 ]; then
  if $check; then
    echo "Missing Debian packages: ${missing[*]} (bash tools/setup.sh $* installs them)" >&2
    exit 1
  fi
  sudo=""
  [ "$(id -u)" != 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${missing[@]}"
fi
if $npm; then
  if $check; then
    [ -f web/node_modules/.package-lock.json ] ||
      { echo "The page's test tools are not installed (bash tools/setup.sh --npm installs them)" >&2; exit 1; }
  elif [ ! web/node_modules/.package-lock.json -nt web/package-lock.json ]; then
    (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
