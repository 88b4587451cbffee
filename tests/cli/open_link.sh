#!/usr/bin/env bash
# --open LINK as a person runs it: the share link's route file stored in the
# current drive (or the route folder with --home), never replacing another
# file of its name unasked; a bad link refused in one line, storing nothing;
# the builder stores and ends. The links come from the one table of links
# (tests/support/share_links.txt).
# Usage: open_link.sh BUILDER RUNNER TABLE DEMO_ROUTES
set -u
builder=$(realpath "$1")
runner=$(realpath "$2")
table=$(realpath "$3")
routes=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

link_of() { sed -n "/^what: $1\$/{n;s/^link: //p}" "$table"; }
good=$(link_of 'a layout')
lower=$(link_of 'a name in lower case, escaped as an address escapes it')
cut=$(link_of 'the data cut short')
[ -n "$good" ] && [ -n "$cut" ] && [ -n "$lower" ] || { echo "FAIL: the table lacks its links"; exit 1; }
printf 'Q' > "$work/quit.keys"
unset DISPLAY WAYLAND_DISPLAY

# run DIR STATUS PROGRAM ARGS...: runs with no terminal in DIR; its
# messages in $said.
run() {
  local dir=$1 want=$2
  shift 2
  said=$(cd "$dir" && "$@" </dev/null 2>&1)
  local status=$?
  [ "$status" = "$want" ] || fail "$* -> status $status, wanted $want: $said"
}

# A good link: the very file, under the link's name.
mkdir "$work/a"
run "$work/a" 0 "$runner" --open "$good" --keys "$work/quit.keys"
cmp -s "$work/a/FIGURE8.RR" "$routes/FIGURE8.RR" || fail "the stored FIGURE8.RR is not the demo route"
grep -q '^runner: FIGURE8.RR is stored in \.\.$' <<<"$said" || fail "not said where it is stored: $said"
run "$work/a" 0 "$runner" --open "$good" --keys "$work/quit.keys"
grep -q 'This very file is already in \. as FIGURE8.RR\.' <<<"$said" || fail "the same file again: $said"

# A bad link: one line in the page's words, nothing stored, status 2.
mkdir "$work/b"
run "$work/b" 2 "$runner" --open "$cut" --keys "$work/quit.keys"
[ "$said" = 'runner: The link cannot be opened: its data is damaged (it does not unpack, or its checksum is wrong). Nothing has been stored.' ] ||
  fail "a cut link: $said"
[ -z "$(ls -A "$work/b")" ] || fail "a cut link left files: $(ls -A "$work/b")"

# Another file of the name (any case): without a terminal to ask, both are
# kept; --yes replaces it.
mkdir "$work/c"
printf 'mine' > "$work/c/Fig-8.RR"
run "$work/c" 0 "$runner" --open "$lower" --keys "$work/quit.keys"
[ "$(cat "$work/c/Fig-8.RR")" = mine ] || fail "replaced without asking"
cmp -s "$work/c/fig-82.rr" "$routes/FIGURE8.RR" || fail "not kept beside as fig-82.rr: $(ls "$work/c")"
grep -q 'fig-82.rr is stored in' <<<"$said" || fail "not said: $said"
run "$work/c" 0 "$runner" --open "$lower" --yes --keys "$work/quit.keys"
cmp -s "$work/c/Fig-8.RR" "$routes/FIGURE8.RR" || fail "--yes did not replace Fig-8.RR"

# The builder stores the file and ends; it opens no window.
mkdir "$work/d"
run "$work/d" 0 "$builder" --open "$good"
cmp -s "$work/d/FIGURE8.RR" "$routes/FIGURE8.RR" || fail "the builder did not store FIGURE8.RR"
run "$work/d" 2 "$builder" --open "$cut"

# --home: into the user's route folder.
mkdir "$work/e"
run "$work/e" 0 env XDG_DATA_HOME="$work/data" HOME="$work/home" "$runner" --home --open "$lower" --keys "$work/quit.keys"
cmp -s "$work/data/traxel/fig-8.rr" "$routes/FIGURE8.RR" || fail "not stored in the route folder: $(ls "$work/data/traxel")"

# A replay link: the route and the run kept beside it as FIGURE8.keys, which
# the headless runner plays to its end.
run_link=$(link_of 'a run with its layout')
mkdir "$work/g"
run "$work/g" 0 "$runner" --open "$run_link" --keys "$work/quit.keys"
cmp -s "$work/g/FIGURE8.RR" "$routes/FIGURE8.RR" || fail "the run's route was not stored"
expected_run=$(sed -n "/^what: a run with its layout\$/,/^\$/{s/^run: //p}" "$table" | base64 -d)
[ "$(cat "$work/g/FIGURE8.keys")" = "$expected_run" ] || fail "the run kept is not the link's: $(cat "$work/g/FIGURE8.keys")"
grep -q 'the run is kept as FIGURE8.keys' <<<"$said" || fail "the kept run not said: $said"
run "$work/g" 0 "$runner" --keys FIGURE8.keys
# A different FIGURE8.keys is kept, and the run is not.
printf 'Q' > "$work/g/FIGURE8.keys"
run "$work/g" 0 "$runner" --open "$run_link" --keys "$work/quit.keys"
[ "$(cat "$work/g/FIGURE8.keys")" = Q ] || fail "a different FIGURE8.keys was replaced"
grep -q 'a different FIGURE8.keys is already in \.; the run is not kept' <<<"$said" || fail "not said: $said"

# The options' faults.
mkdir "$work/f"
run "$work/f" 2 "$runner" --yes
run "$work/f" 0 "$runner" --keys "$work/quit.keys" --open  # a menu entry's --open %u without a link
run "$work/f" 2 "$runner" --open ''
run "$work/f" 2 "$runner" --save-keys "$work/f/run.keys" --keys "$work/quit.keys"
run "$work/f" 2 "$runner" --save-keys "$work/f/x" --log "$work/f/x"
run "$work/f" 2 "$runner" --save-keys
[ -z "$(ls -A "$work/f")" ] || fail "a fault of the options left files: $(ls -A "$work/f")"

[ "$failures" = 0 ] && echo "all --open checks passed"
exit $((failures > 0))
