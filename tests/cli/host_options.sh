#!/usr/bin/env bash
# The hosts' command line: usage, version, faults in options and key scripts.
# Usage: host_options.sh PROGRAM
set -u
program=$(realpath "$1")
program_name=$(basename "$program")
# No display: the faults here are said on standard error alone (a program
# without a terminal would show a failure to start in a message box too).
unset DISPLAY WAYLAND_DISPLAY
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # expect STATUS PATTERN -- ARGS...; returns the failures it found
  local want=$1 pattern=$2 before=$failures
  shift 3
  local out status
  # A run that waits for ever is a failure, not a test that never ends.
  out=$(timeout -s KILL 30 "$program" "$@" 2>&1)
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
  # Every message starts with the program's name; none carries a control
  # character (an escape sequence would reach the person's terminal).
  if [ "$want" != 0 ] && [ "${out#"$program_name: "}" = "$out" ]; then
    echo "FAIL: $* -> the message does not start with '$program_name: ': $out"
    failures=$((failures + 1))
  fi
  if [ "$want" != 0 ] && LC_ALL=C grep -q '[[:cntrl:]]' <<<"$out"; then
    echo "FAIL: $* -> the message carries control characters: $(printf '%q' "$out")"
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
expect 2 'describe is given twice' -- --describe --describe --help
expect 2 'describe= needs a file' -- --describe= --help
expect 2 '--log and --describe name the same file' -- --describe "$work/same.txt" --log "$work/same.txt" --help
expect 2 "cannot open describe file '$work/no/such/said.txt'" -- --describe "$work/no/such/said.txt" --keys /dev/null
expect 0 '--describe \[FILE\]' -- --help
expect 0 '--speak ' -- --help
# A reader that has gone (--describe | head) is a fault said once, not a
# signal that ends the program: its standard output here is a pipe whose
# reader has closed it before the program starts.
printf '<tick 5>Q' > "$work/quit.keys"
mkfifo "$work/pipe"
exec 7<>"$work/pipe" 8>"$work/pipe"
exec 7<&-
"$program" --keys "$work/quit.keys" --describe >&8 2>"$work/pipe.err"
status=$?
exec 8>&-
if [ "$status" != 2 ] && [ "$status" != 3 ]; then
  echo "FAIL: --describe to a pipe with no reader -> status $status, wanted 2 (or 3 where Q is no key of the program)"
  failures=$((failures + 1))
elif ! grep -q 'cannot write the description to standard output' "$work/pipe.err" || [ "$(wc -l < "$work/pipe.err")" -gt 2 ]; then
  echo "FAIL: --describe to a pipe with no reader -> $(cat "$work/pipe.err")"
  failures=$((failures + 1))
fi
# Without speech-dispatcher's library --speak is one clear line and status 2
# (where the library is installed the service may answer: not checked here).
if ! ldconfig -p 2>/dev/null | grep -q 'libspeechd\.so\.2'; then
  expect 2 'speak needs speech-dispatcher' -- --speak --keys /dev/null
fi

# Values that say nothing, and options that say two things: an empty file
# name (an unset variable in a script) is no file, an option given twice
# and two options naming one file are faults; -- ends the options.
printf 'Q' > "$work/q.keys"
mkdir -p "$work/inside"
while IFS='|' read -r pattern args; do
  eval "set -- $args"
  expect 2 "$pattern" -- "$@"
done <<'CASES'
--keys needs a key script file, not an empty name|--keys ''
--log needs a file, not an empty name|--keys "$work/q.keys" --log ''
--record needs a file, not an empty name|--keys "$work/q.keys" --record ''
--keys is given twice|--keys "$work/q.keys" --keys "$work/q.keys"
--log is given twice|--keys "$work/q.keys" --log "$work/a.log" --log "$work/b.log"
--scale is given twice|--scale 2 --scale 3
--home is given twice|--home --home
--drive A= is given twice|--drive A=/tmp --drive a=/tmp
--log and --record name the same file|--keys "$work/q.keys" --record "$work/out" --log "$work/out"
--keys and --log name the same file|--keys "$work/q.keys" --log "$work/q.keys"
--keys and --record name the same file|--keys "$work/q.keys" --record "$work/./q.keys"
unexpected argument '--help'|-- --help
unexpected argument 'extra'|--keys "$work/q.keys" -- extra
CASES
[ ! -e "$work/out" ] && [ "$(cat "$work/q.keys")" = Q ] || {
  echo "FAIL: a refused option wrote a file"
  failures=$((failures + 1))
}
expect 0 '[0-9]+\.[0-9]+' -- --version --

# Text from outside shown on the terminal: control characters escaped, a
# long value shortened with an ellipsis; a snapshot name with a control
# character refused.
expect 2 "unknown option '\\\\x1b\]0;owned\\\\x07\\\\x1b\[2J'" -- $'\e]0;owned\a\e[2J'
long=$(head -c 5000 /dev/zero | tr '\0' 'x')
expect 2 "unknown option '--x{100,120}…'" -- "--$long"
out=$("$program" "--$long" 2>&1)
[ "${#out}" -lt 300 ] || { echo "FAIL: a 5000-character option was echoed whole"; failures=$((failures + 1)); }
printf 'ab<\033[2J>' > "$work/escape.keys"
expect 2 'line 1, column 3: unknown token <\\x1b\[2J>' -- --keys "$work/escape.keys"
printf 'ab<snap shot\033[2J>' > "$work/snapname.keys"
(cd "$work/inside" && expect 2 '<snap NAME> needs a name without control characters in <snap shot\\x1b\[2J>' -- --keys "$work/snapname.keys")
failures=$((failures + $?))
printf 'ab<snap tab\tname>' > "$work/snaptab.keys"
(cd "$work/inside" && expect 2 'needs a name without control characters' -- --keys "$work/snaptab.keys")
failures=$((failures + $?))
[ -z "$(ls -A "$work/inside")" ] || { echo "FAIL: a snapshot with a control character was written"; failures=$((failures + 1)); }
expect 2 "cannot read key script '$work/\\\\x1b\[2J'" -- --keys "$work/"$'\e[2J'

# A FIFO where a file is expected is refused at once, never waited on.
mkfifo "$work/fifo"
expect 2 "cannot read key script '$work/fifo': a FIFO or a socket, not a file" -- --keys "$work/fifo"
expect 2 "cannot open log file '$work/fifo': a FIFO that nobody reads" -- --keys "$work/q.keys" --log "$work/fifo"
expect 2 "cannot write recording '$work/fifo': a FIFO that nobody reads" -- --keys "$work/q.keys" --record "$work/fifo"
mkfifo "$work/inside/shot.pbm"
printf '<snap shot>Q' > "$work/shot.keys"
(cd "$work/inside" && expect 2 "cannot write snapshot 'shot': a FIFO that nobody reads" -- --keys "$work/shot.keys")
failures=$((failures + $?))
rm "$work/inside/shot.pbm"
ln -s "$work/q.keys" "$work/inside/link.pbm"
printf '<snap link>Q' > "$work/link.keys"
(cd "$work/inside" && expect 2 "cannot write snapshot 'link': a symbolic link" -- --keys "$work/link.keys")
failures=$((failures + $?))
[ "$(cat "$work/q.keys")" = Q ] || { echo "FAIL: a snapshot wrote through a link"; failures=$((failures + 1)); }
rm "$work/inside/link.pbm"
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
mkdir -p "$work/inside"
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

# A module that cannot be mapped is refused before the loader maps it: cut
# short, of another machine, a FIFO. (The loader would die of SIGBUS at
# the first byte past the end, or wait for ever on the FIFO.)
module="$(dirname "$program")/traxel-window.so"
if [ -f "$module" ]; then
  for bytes in 1000 20000 100000; do
    head -c "$bytes" "$module" > "$work/alone/traxel-window.so"
    program=$alone expect 2 'traxel-window.so: cut short.*--keys' --
  done
  cp "$module" "$work/alone/traxel-window.so"
  # The machine of the ELF header (bytes 18 and 19): ARM's 64 bits.
  printf '\xb7\x00' | dd of="$work/alone/traxel-window.so" bs=1 seek=18 conv=notrunc status=none
  program=$alone expect 2 'built for another machine \(ARM \(64-bit\)\), not for this one' --
  rm "$work/alone/traxel-window.so"
  mkfifo "$work/alone/traxel-window.so"
  program=$alone expect 2 'traxel-window.so: not a regular file' --
  rm "$work/alone/traxel-window.so"
  # A library the module needs, cut short where the loader finds it.
  sdl=$(ldd "$module" | awk '/libSDL2/ {print $3}')
  if [ -n "$sdl" ] && [ -f "$sdl" ]; then
    mkdir -p "$work/broken-libraries"
    head -c 50000 "$sdl" > "$work/broken-libraries/$(basename "$sdl")"
    out=$(LD_LIBRARY_PATH="$work/broken-libraries" timeout -s KILL 30 "$program" 2>&1)
    status=$?
    if [ "$status" != 2 ] || [ "$(printf '%s\n' "$out" | wc -l)" != 1 ] || [ "${out#"$program_name: "}" = "$out" ]; then
      echo "FAIL: a cut-short SDL library -> status $status: $out"
      failures=$((failures + 1))
    fi
  fi
fi

if [ "$failures" != 0 ]; then
  exit 1
fi
echo "host options of $(basename "$program") behave"
