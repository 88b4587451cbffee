#!/usr/bin/env bash
# Installs what is missing, builds the programs with Debian's build flags
# and makes the Debian package with CPack: BUILD_DIR/traxel_VERSION_ARCH.deb.
#   package.sh [BUILD_DIR]     (build-package when none is given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
bash tools/setup.sh tools/packages.txt tools/package-packages.txt
# Debian's hardening and optimisation flags, as a package built by
# dpkg-buildpackage would have them; the programs linked without symbols
# (the package ships none).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -s"
export CXXFLAGS LDFLAGS
# Debian keeps games' programs in /usr/games.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_BINDIR=games -DTRAXEL_PACKAGE=ON
cmake --build "$build"
rm -f "$build"/traxel_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/traxel_*.deb
