#!/usr/bin/env bash
# The page in a real browser: builds the page with emscripten, installs
# playwright-core from the lock file, and runs browser_test.js against the
# page served on this machine, comparing it with the headless programs.
#   browser_test.sh SOURCE_DIR BUILD_DIR BUILDER RUNNER
set -euo pipefail
source_dir=$1
build_dir=$2
builder=$3
runner=$4

web_build="$build_dir/web"
node_dir="$build_dir/web-node"

echo "Building the page in $web_build"
if [ ! -f "$web_build/CMakeCache.txt" ]; then
  emcmake cmake -S "$source_dir/web" -B "$web_build" -G Ninja \
    -DTRAXEL_DEMO_ROUTES="$build_dir/routes" >"$web_build.configure.log" 2>&1 ||
    { cat "$web_build.configure.log"; exit 1; }
fi
cmake --build "$web_build" -j2 >"$web_build.build.log" 2>&1 ||
  { tail -50 "$web_build.build.log"; exit 1; }

# playwright-core drives Debian's chromium; it never downloads a browser.
mkdir -p "$node_dir"
if ! cmp -s "$source_dir/web/package-lock.json" "$node_dir/package-lock.json" ||
   [ ! -d "$node_dir/node_modules/playwright-core" ]; then
  cp "$source_dir/web/package.json" "$source_dir/web/package-lock.json" "$node_dir/"
  (cd "$node_dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi

NODE_PATH="$node_dir/node_modules" exec node "$source_dir/tests/web/browser_test.js" \
  --page "$web_build/page" \
  --builder "$builder" --runner "$runner" \
  --scripts "$source_dir/tests/web" \
  --work "$build_dir/test-files/web-page"
