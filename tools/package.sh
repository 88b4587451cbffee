#!/usr/bin/env bash
# Installs what is missing, builds the programs with Debian's build flags
# (the preset package) and makes the Debian package with CPack:
# BUILD_DIR/traxel_VERSION_ARCH.deb.
#   package.sh [--no-install] [BUILD_DIR]     (build-package when none is given)
# --no-install  installs nothing: a missing package stops it, named (the
#               tests make the package this way)
set -euo pipefail
cd "$(dirname "$0")/.."
setup=(bash tools/setup.sh)
if [ "${1:-}" = --no-install ]; then
  setup+=(--check)
  shift
fi
build=${1:-build-package}
"${setup[@]}" tools/packages.txt tools/package-packages.txt
# Debian's hardening and optimisation flags, as a package built by
# dpkg-buildpackage would have them, for the preset to take from the
# environment; the programs linked without symbols (the package ships none).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -s"
export CXXFLAGS LDFLAGS
cmake --preset package -B "$build"
cmake --build "$build"
rm -f "$build"/traxel_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/traxel_*.deb
