#!/usr/bin/env bash
# The hosts' command line: usage, version, faults in options and key scripts.
# Usage: host_options.sh PROGRAM
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # expect STATUS PATTERN -- ARGS...; returns the failures it found
  local want=$1 pattern=$2 before=$failures
  shift 3
  local out status
  out=$("$program" "$@" 2>&1)
  status=$?
  if [ "$status" != "$want" ]; then
    echo "FAIL: $* -> status $status, wanted $want: $out"
    failures=$((failures + 1))
  elif ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: $* -> output lacks /$pattern/: $out"
    failures=$((failures + 1))
  fi
  if [ "$want" = 2 ] && [ "$(printf '%s\n' "$out" | wc -l)" != 1 ]; then
    echo "FAIL: $* -> the fault message is not one line: $out"
    failures=$((failures + 1))
  fi
  return $((failures - before))
}

printf 'ab<Bogus>cd' > "$work/bad.keys"
printf 'ab\n<Enter' > "$work/open.keys"

expect 0 '^usage: ' -- --help
expect 0 '--home ' -- --help
expect 0 '[0-9]+\.[0-9]+' -- --version
expect 2 "unknown option '--frobnicate'" -- --frobnicate
expect 2 'needs a key script' -- --keys
expect 2 'drive letter must be A to D' -- --drive E=/tmp --help
expect 2 'X=DIR' -- --drive C
expect 2 'scale' -- --scale 0
expect 0 '--monitor NAME' -- --help
expect 2 "--monitor needs adapter, green, amber or white, not 'blue'" -- --monitor blue
expect 2 '--monitor needs a monitor' -- --monitor
expect 2 '--monitor is given twice' -- --monitor green --monitor amber
expect 2 "--pixels needs smooth or sharp, not 'crisp'" -- --pixels crisp
expect 2 '--pixels is given twice' -- --pixels sharp --pixels sharp
expect 2 'line 1, column 3: unknown token <Bogus>' -- --keys "$work/bad.keys"
expect 2 "line 2, column 1: '<' without its '>'" -- --keys "$work/open.keys"
expect 2 'cannot read key script' -- --keys "$work/missing.keys"
mkdir "$work/folder.keys"
expect 2 "cannot read key script '$work/folder.keys'" -- --keys "$work/folder.keys"

# A recording with --monitor is in its colours (the GIF's colour table:
# unlit, bright, the unchanged marker, dim); without it, the adapter's.
printf 'Q' > "$work/quit.keys"
for case in "adapter:000000ffffff000000aaaaaa:" "green:00000033ff3300000022aa22:--monitor green" \
            "amber:000000ffb000000000aa7500:--monitor amber"; do
  IFS=: read -r name table option <<<"$case"
  (cd "$work" && "$program" --keys quit.keys --record "$name.gif" $option >/dev/null 2>&1)
  got=$(od -An -tx1 -j13 -N12 "$work/$name.gif" | tr -d ' \n')
  if [ "$got" != "$table" ]; then
    echo "FAIL: the $name recording's colours are $got, wanted $table"
    failures=$((failures + 1))
  fi
done

# A snapshot name stays inside the working directory: one that would leave
# it is a fault of the script, found before the program starts. (The names
# lead into $work, so that a program that wrote them writes nowhere else.)
mkdir "$work/inside"
for name in ../x "$work/x" "$work/" x/../../x ..; do
  printf 'ab\ncd<snap %s>' "$name" > "$work/snap.keys"
  (cd "$work/inside" && expect 2 "line 2, column 3: <snap NAME> needs a relative path that stays inside the working directory" -- --keys "$work/snap.keys")
  failures=$((failures + $?))
done
if [ -e "$work/x.pbm" ] || [ -e "$work/x.txt" ]; then
  echo "FAIL: a snapshot was written outside the working directory"
  failures=$((failures + 1))
fi

# A log that cannot be written is said in one line; the program goes on to
# its end (the builder's Esc in the sketch, the runner's Q) and ends with 2.
case $(basename "$program") in
  builder*) printf 'xLOGGED<Enter><Esc>' > "$work/ends.keys" ;;
  *) printf 'Q' > "$work/ends.keys" ;;
esac
(cd "$work/inside" && expect 2 "cannot write log file '/dev/full'" -- --keys "$work/ends.keys" --log /dev/full)
failures=$((failures + $?))

# The window's libraries are loaded only when a window opens: a headless
# run loads no display or sound library.
printf 'Q' > "$work/quit.keys"
loaded=$(cd "$work" && LD_DEBUG=files "$program" --keys "$work/quit.keys" 2>&1 >/dev/null |
         grep -oE 'file=[^ ]*(SDL|X11|xcb|wayland|asound|pulse)[^ ]*' | sort -u)
if [ -n "$loaded" ]; then
  echo "FAIL: a headless run loaded $loaded"
  failures=$((failures + 1))
fi

# Without its window module (a program copied alone), or with a broken
# one, the program says in one line that it has no window and names --keys.
mkdir "$work/alone"
cp "$program" "$work/alone/"
alone="$work/alone/$(basename "$program")"
program=$alone expect 2 'no display.*--keys' --
printf 'not a module' > "$work/alone/traxel-window.so"
program=$alone expect 2 'no display.*--keys' --

if [ "$failures" != 0 ]; then
  exit 1
fi
echo "host options of $(basename "$program") behave"
