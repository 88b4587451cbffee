#!/usr/bin/env bash
# Checks of the Debian package that tools/package.sh made in BUILD_DIR, with
# Debian's own tools, and of the programs as the package installs them.
# Usage: package_checks.sh CHECK BUILD_DIR
#   lintian    lintian finds no error and no warning
#   menu       desktop-file-validate accepts both menu entries
#   appstream  appstreamcli accepts the AppStream metadata
#   manual     man renders both manual pages without a warning
#   installed  the unpacked runner makes the user's route folder and loads a
#              demo route from it; a second start leaves the user's files
#   window     the unpacked programs load only the C library, and open their
#              window through the installed window module under Xvfb: Q at
#              the runner's menu ends it with 0, a stop signal with 143
set -u
check=$1
build=$2
debs=("$build"/traxel_*.deb)
if [ ${#debs[@]} != 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: no single package traxel_*.deb in $build"
  exit 1
fi
deb=${debs[0]}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/pkg"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

case "$check" in
lintian)
  # Root gets a notice from lintian; it is no tag.
  lintian --fail-on error,warning --info "$deb" || fail "lintian reports errors or warnings"
  ;;
menu)
  for program in builder runner; do
    entry="$root/pkg/usr/share/applications/traxel-$program.desktop"
    [ -f "$entry" ] || { fail "no menu entry traxel-$program.desktop"; continue; }
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses traxel-$program.desktop"
    exec_line=$(grep '^Exec=' "$entry")
    command=${exec_line#Exec=}
    command=${command%% *}
    [ -x "$root/pkg$command" ] || fail "traxel-$program.desktop starts $command, which the package lacks"
    # The runner's entry opens a share link the desktop hands it.
    want='--home'
    [ "$program" = runner ] && want='--home --open %u'
    grep -q -- "^Exec=.* $want\$" "$entry" || fail "traxel-$program.desktop does not end its Exec with $want"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$root/pkg/usr/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "no 48x48 icon $icon"
  done
  ;;
appstream)
  metainfo=("$root"/pkg/usr/share/metainfo/*.metainfo.xml)
  [ -f "${metainfo[0]}" ] || fail "no AppStream metadata in usr/share/metainfo"
  appstreamcli validate --no-net --explain "${metainfo[@]}" || fail "appstreamcli refuses the metadata"
  grep -q '<screenshot' "${metainfo[0]}" || fail "the metadata has no screenshot"
  shot="$root/pkg/usr/share/doc/traxel/screenshot.png"
  file -b "$shot" | grep -q 'PNG image data, 1280 x 960' || fail "the screenshot is not a 1280 x 960 PNG: $(file -b "$shot")"
  ;;
manual)
  for program in builder runner; do
    page="$root/pkg/usr/share/man/man6/traxel-$program.6.gz"
    [ -f "$page" ] || { fail "no manual page traxel-$program.6.gz"; continue; }
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$root/warnings")
    [ -s "$root/warnings" ] && fail "man warns on traxel-$program(6): $(cat "$root/warnings")"
    for section in OPTIONS KEYS 'EXIT STATUS' FILES; do
      grep -q "^$section" <<<"$text" || fail "traxel-$program(6) has no $section section"
    done
    grep -q -- '--home' <<<"$text" || fail "traxel-$program(6) does not tell of --home"
  done
  ;;
installed)
  runner="$root/pkg/usr/games/traxel-runner"
  [ -x "$runner" ] || { echo "FAIL: the package has no usr/games/traxel-runner"; exit 1; }
  mkdir -p "$root/cwd"
  data="$root/data"
  # The catalogue of drive A, then MAINLINE by name, from the route folder.
  printf 'LA<snap list>MAINLINE<Enter><tick 20><snap route><Esc>Q' > "$root/run.keys"
  (cd "$root/cwd" && XDG_DATA_HOME="$data" HOME="$root/home" "$runner" --home --keys "$root/run.keys") \
    || fail "the installed runner ended with $?"
  for route in MAINLINE FIGURE8 YARD; do
    cmp -s "$data/traxel/$route.RR" "$root/pkg/usr/share/traxel/routes/$route.RR" \
      || fail "the route folder lacks the installed demo route $route.RR"
    grep -q "$route" "$root/cwd/list.txt" || fail "the catalogue lacks $route"
  done
  grep -q 'Route MAINLINE' "$root/cwd/route.txt" || fail "MAINLINE was not loaded from the route folder"
  # A second start: the user's changed layout stays as it is.
  printf 'changed by the user' > "$data/traxel/MAINLINE.RR"
  (cd "$root/cwd" && XDG_DATA_HOME="$data" HOME="$root/home" "$runner" --home --keys "$root/run.keys")
  [ "$(cat "$data/traxel/MAINLINE.RR")" = 'changed by the user' ] || fail "a second start wrote over the user's MAINLINE.RR"
  [ ! -e "$root/home/.local" ] || fail "~/.local was made although XDG_DATA_HOME was given"
  ;;
window)
  for program in builder runner; do
    # The C library and its loader, which every program has.
    needed=$(readelf -d "$root/pkg/usr/games/traxel-$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
      grep -v -e '^libc\.so\.6$' -e '^ld-linux' | tr '\n' ' ')
    [ -z "$needed" ] || fail "traxel-$program loads more than the C library: $needed"
  done
  runner="$root/pkg/usr/games/traxel-runner"
  exec 3< <(Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 2>/dev/null)
  xvfb=$!
  read -r -t 30 display <&3 || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=:$display
  # Starts the runner in its window; its process id once the window is up.
  start_runner() {
    (cd "$root/cwd" && exec "$runner" 2>>"$root/errors") &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name TRAXEL 2>/dev/null | tail -1)
    [ -n "$window" ] || { fail "the runner's window did not open: $(cat "$root/errors")"; kill "$pid"; }
  }
  mkdir -p "$root/cwd"
  start_runner
  xdotool windowfocus --sync "$window" key q
  timeout 30 tail --pid "$pid" -f /dev/null
  wait "$pid"; status=$?
  [ "$status" = 0 ] || fail "Q at the runner's menu ended it with $status: $(cat "$root/errors")"
  start_runner
  kill -TERM "$pid"
  timeout 30 tail --pid "$pid" -f /dev/null
  wait "$pid"; status=$?
  [ "$status" = 143 ] || fail "SIGTERM ended the runner's window with $status: $(cat "$root/errors")"
  kill "$xvfb" 2>/dev/null
  ;;
*)
  echo "unknown check '$check'"
  exit 2
  ;;
esac

if [ "$failures" != 0 ]; then
  exit 1
fi
echo "package check '$check' passed"
