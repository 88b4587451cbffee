#!/usr/bin/env bash
# --home: the user's route folder in a temporary HOME, made on first use with
# the demo routes, never written over, shared by both programs; without
# --home the current folder stays the drive.
# Usage: home_folder.sh BUILDER RUNNER  (each beside the build's routes folder)
set -u
builder=$(realpath "$1")
runner=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The runner's catalogue of drive A, then MAINLINE named and loaded from it;
# the snapshots land under the name given in snaps/ of the working folder
# ($work/elsewhere), where a key script's snapshots stay.
catalogue() {  # catalogue NAME -> keys file
  printf 'LA<snap snaps/%s-list>MAINLINE<Enter><snap snaps/%s-route><Esc>Q' "$1" "$1" > "$work/$1.keys"
  echo "$work/$1.keys"
}
snaps="$work/elsewhere/snaps"
mkdir -p "$snaps" "$work/home"

# 1. XDG_DATA_HOME given: the folder is made there, with the demo routes.
data="$work/data"
( cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$data" "$runner" --home --keys "$(catalogue xdg)" ) \
  || fail "the runner with --home ended with $?"
for route in MAINLINE FIGURE8 YARD; do
  [ -f "$data/traxel/$route.RR" ] || fail "the demo route $route.RR is not in $data/traxel"
  grep -q "$route" "$snaps/xdg-list.txt" || fail "the catalogue of drive A lacks $route"
done
grep -q 'Route MAINLINE' "$snaps/xdg-route.txt" || fail "MAINLINE did not load from the home folder"
[ "$(ls -A "$work/elsewhere")" = snaps ] || fail "the working folder got files: $(ls "$work/elsewhere")"
[ ! -e "$work/home/.local" ] || fail "~/.local was made although XDG_DATA_HOME was given"

# 2. A user's changed file and a name differing only in case stay as they are.
printf 'my own MAINLINE' > "$data/traxel/MAINLINE.RR"
rm "$data/traxel/YARD.RR"
printf 'my own yard' > "$data/traxel/yard.rr"
( cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$data" "$runner" --home --keys "$(catalogue again)" )
[ "$(cat "$data/traxel/MAINLINE.RR")" = 'my own MAINLINE' ] || fail "a second start wrote over the user's MAINLINE.RR"
[ "$(cat "$data/traxel/yard.rr")" = 'my own yard' ] || fail "a second start wrote over the user's yard.rr"
[ ! -e "$data/traxel/YARD.RR" ] || fail "YARD.RR was added beside the user's yard.rr"

# 3. No XDG_DATA_HOME, or one that is not an absolute path: ~/.local/share/traxel.
for xdg in unset relative/data; do
  rm -rf "$work/home/.local"
  if [ "$xdg" = unset ]; then
    ( cd "$work/elsewhere" && env -u XDG_DATA_HOME HOME="$work/home" "$runner" --home --keys "$(catalogue "h-${xdg%%/*}")" )
  else
    ( cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$xdg" "$runner" --home --keys "$(catalogue "h-${xdg%%/*}")" )
  fi
  [ -f "$work/home/.local/share/traxel/FIGURE8.RR" ] || fail "XDG_DATA_HOME $xdg: no ~/.local/share/traxel with the demo routes"
  [ ! -e "$work/elsewhere/relative" ] || fail "the relative XDG_DATA_HOME was used"
done

# 4. The builder writes into the same folder, and the runner finds the layout.
printf '<Space>MINE<Enter>D<Right><Right><Right><Right><Right><Right>:<Right>1:' > "$work/mine.keys"
( cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$data" "$builder" --home --keys "$work/mine.keys" ) \
  || fail "the builder with --home ended with $?"
[ -f "$data/traxel/MINE.RR" ] || fail "the builder did not write MINE.RR into the home folder"
printf 'LA<snap snaps/mine>MINE<Enter><Esc>Q' > "$work/list.keys"
( cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$data" "$runner" --home --keys "$work/list.keys" )
grep -q 'MINE' "$snaps/mine.txt" || fail "the runner's catalogue lacks the builder's MINE"

# 5. --drive still maps its letter; the other letters are the home folder.
mkdir -p "$work/other"
cp "$data/traxel/FIGURE8.RR" "$work/other/OTHER.RR"
printf 'LB<snap snaps/b>OTHER<Enter><Esc>LC<snap snaps/c>%s<Enter><Esc>Q' MINE > "$work/drives.keys"
( cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$data" "$runner" --home --drive "B=$work/other" --keys "$work/drives.keys" )
grep -q 'OTHER' "$snaps/b.txt" || fail "--drive B= was not drive B"
grep -q 'MINE' "$snaps/c.txt" || fail "drive C was not the home folder"

# 6. Without --home the working folder is the drive, and no home is made.
rm -rf "$work/home/.local"
cp "$work/other/OTHER.RR" "$work/elsewhere/HERE.RR"
printf 'LB<snap snaps/b>OTHER<Enter><Esc>LC<snap snaps/c>%s<Enter><Esc>Q' HERE > "$work/drives.keys"
( cd "$work/elsewhere" && HOME="$work/home" env -u XDG_DATA_HOME "$runner" --drive "B=$work/other" --keys "$work/drives.keys" )
grep -q 'HERE' "$snaps/c.txt" || fail "without --home drive C is not the working folder"
[ ! -e "$work/home/.local" ] || fail "a home folder was made without --home"

# 7. Nowhere to make it: one line, status 2.
out=$(cd "$work/elsewhere" && env -u HOME -u XDG_DATA_HOME "$runner" --home --keys "$work/list.keys" 2>&1)
status=$?
[ "$status" = 2 ] || fail "--home without HOME ended with $status, wanted 2"
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] && grep -q -- '--home' <<<"$out" || fail "--home without HOME said: $out"
touch "$work/blocked"
out=$(cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$work/blocked" "$runner" --home --keys "$work/list.keys" 2>&1)
status=$?
[ "$status" = 2 ] || fail "--home on a folder that cannot be made ended with $status, wanted 2"
grep -q 'cannot make the route folder' <<<"$out" || fail "a folder that cannot be made was not said: $out"

# 8. The demo routes are given once: the mark says so, and a demo route the
#    person deleted stays deleted.
[ -f "$data/traxel/.traxel-demo-routes" ] || fail "the folder has no mark of its demo routes"
rm "$data/traxel/FIGURE8.RR"
( cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$data" "$runner" --home --keys "$work/list.keys" )
[ ! -e "$data/traxel/FIGURE8.RR" ] || fail "a deleted demo route came back"

# 9. A first use that is stopped leaves only whole demo routes, and a copy
#    left half made by a stopped first use of old (its process gone) goes.
demos="$(dirname "$runner")/routes"
printf 'Q' > "$work/quit.keys"
for try in $(seq 1 20); do
  fresh="$work/stopped-$try"
  ( cd "$work/elsewhere" && exec env HOME="$work/home" XDG_DATA_HOME="$fresh" "$runner" --home --keys "$work/quit.keys" ) &
  pid=$!
  # The signal goes to the program, not to the shell that starts it (which
  # would run this script's EXIT trap).
  while [ -e "/proc/$pid" ] && [ "$(readlink "/proc/$pid/exe")" != "$runner" ]; do :; done
  [ $((try % 2)) = 0 ] && sleep "0.0$try"
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [ "$status" = 0 ] || [ "$status" = 143 ] || fail "a first use stopped by SIGTERM ended with $status"
  [ -d "$fresh/traxel" ] || continue
  for file in "$fresh"/traxel/* "$fresh"/traxel/.[!.]*; do
    [ -e "$file" ] || continue
    base=$(basename "$file")
    case "$base" in
      .traxel-demo-routes) ;;
      *.RR) cmp -s "$file" "$demos/$base" || fail "a stopped first use left $base half made" ;;
      *) fail "a stopped first use left $base" ;;
    esac
  done
done
sh -c 'exit 0' & gone=$!
wait "$gone"
rm -f "$data/traxel/.traxel-demo-routes"
printf 'half' > "$data/traxel/.FIGURE8.RR.$gone.part"
( cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$data" "$runner" --home --keys "$work/list.keys" )
[ ! -e "$data/traxel/.FIGURE8.RR.$gone.part" ] || fail "a half-made copy of a stopped first use stayed"

# 10. A path that fails makes no folders on the way, and a long one is said
#     shortened, with an ellipsis.
long="$work/long/$(printf 'abcdefghij/%.0s' $(seq 1 450))"
out=$(cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$long" "$runner" --home --keys "$work/list.keys" 2>&1)
status=$?
[ "$status" = 2 ] || fail "a 5 KB XDG_DATA_HOME ended with $status, wanted 2"
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] && [ "${#out}" -lt 400 ] && grep -q '…' <<<"$out" ||
  fail "a 5 KB XDG_DATA_HOME was said as: ${out:0:400}"
[ ! -e "$work/long" ] || fail "a path too long made folders on the way"
out=$(cd "$work/elsewhere" && HOME="$work/home" XDG_DATA_HOME="$work/fresh/a/$(printf 'x%.0s' $(seq 1 300))" \
      "$runner" --home --keys "$work/list.keys" 2>&1)
[ "$?" = 2 ] || fail "a name too long in XDG_DATA_HOME did not end with 2: $out"
[ ! -e "$work/fresh" ] || fail "a path with a name too long made folders on the way"

if [ "$failures" != 0 ]; then
  exit 1
fi
echo "--home keeps route files in the user's folder"
