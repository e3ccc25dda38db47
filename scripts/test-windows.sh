#!/usr/bin/env bash
# The Windows programs: cross-builds them with mingw-w64 (once with the
# shipped song, as the default target of a cross build, and once around the
# short test song; both again as the size-first build, -DVORNEL_TINY=ON)
# and runs the short ones under Wine, in a fresh prefix and with no display:
# each exits with 0, vornel_player shows its console lines, vornel_quiet
# shows nothing, and the sound that Wine's ALSA driver plays into a file
# equals `vornel render --raw` of the same song; and the shipped song
# rendered on Windows gives the Linux samples with every kernel table, mono
# and stereo (`vornel render --stereo --raw`), and mono with the size-first
# engine; vornel.exe renders, compiles and dumps songs
# as the Linux tool does.
#
# Uses the tools of the host build in build/ (VORNEL_HOST_BUILD to choose
# another), building what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/player/alsa_capture.sh

host=${VORNEL_HOST_BUILD:-build}
jobs=$(nproc)
song=tests/player/songs/short.txt

if [ ! -x "$host/tools/vornel" ] || [ ! -x "$host/player/vornel_embed" ]; then
  cmake -S . -B "$host" -G Ninja
  cmake --build "$host" -j "$jobs" --target vornel vornel_embed
fi

echo "== cross build with the shipped song"
cmake -S . -B build-windows -G Ninja -DVORNEL_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVORNEL_HOST_TOOLS="$host" >/dev/null
cmake --build build-windows -j "$jobs"
ls -l build-windows/player/vornel_player.exe build-windows/player/vornel_quiet.exe

echo "== cross build with the short test song"
cmake -S . -B build-windows-short -G Ninja -DVORNEL_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVORNEL_HOST_TOOLS="$host" -DVORNEL_SONG="$song" >/dev/null
cmake --build build-windows-short -j "$jobs" --target vornel_player vornel_quiet

echo "== size-first cross builds, with the shipped song and with the short test song"
for tiny in build-windows-tiny:data/song.bin build-windows-tiny-short:"$song"; do
  cmake -S . -B "${tiny%%:*}" -G Ninja -DVORNEL_WERROR=ON -DVORNEL_TINY=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVORNEL_HOST_TOOLS="$host" -DVORNEL_SONG="${tiny#*:}" >/dev/null
  cmake --build "${tiny%%:*}" -j "$jobs"
done
for program in build-windows-tiny/player/vornel_player.exe build-windows-tiny/player/vornel_quiet.exe; do
  size=$(stat -c %s "$program")
  echo "$program: $size bytes"
  if [ "$size" -gt 32768 ]; then
    echo "FAIL: $program is more than 32 kB" >&2
    exit 1
  fi
done

echo "== run under Wine"
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winepulse.drv=d"
unset DISPLAY WAYLAND_DISPLAY
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
alsa_capture_config "$work"
wineboot --init >/dev/null 2>&1
wineserver --wait

"$host/tools/vornel" render --quiet --raw "$song" "$work/expected.raw" >/dev/null 2>&1
# run_under_wine BUILD PROGRAM: runs it once, capturing its sound and
# console into $work/BUILD-PROGRAM.*.
run_under_wine() {
  local status=0
  ALSA_CAPTURE_FILE="$work/$1-$2.raw" wine "$1/player/$2.exe" \
    </dev/null >"$work/$1-$2.out" 2>"$work/$1-$2.err" || status=$?
  [ "$status" -eq 0 ] || fail "$1: $2.exe exited with $status: $(tail -3 "$work/$1-$2.err")"
}

for build in build-windows-short build-windows-tiny-short; do
  for program in vornel_player vornel_quiet; do
    run_under_wine "$build" "$program"
    if ! cmp -s "$work/expected.raw" "$work/$build-$program.raw"; then
      # Wine's sound system, just started, has once delivered nothing to the
      # device: one more run tells that apart from a fault of the program.
      echo "$build: $program.exe: captured sound differs from the render; running it once more"
      run_under_wine "$build" "$program"
      cmp "$work/expected.raw" "$work/$build-$program.raw" \
        || fail "$build: $program.exe: captured sound differs from the render"
    fi
    tr -d '\r' <"$work/$build-$program.out" >"$work/$build-$program.lines"
  done
done

# The shipped song rendered on Windows, with every instruction set the
# machine has, gives the samples of the Linux render: the mono output, and
# the stereo sides interleaved.
"$host/tools/vornel" render --quiet --raw data/song.bin "$work/shipped.raw" >/dev/null 2>&1
"$host/tools/vornel" render --quiet --raw --stereo data/song.bin "$work/shipped-stereo.raw" >/dev/null 2>&1
for kernels in avx512 avx2 generic plain; do
  for mode in mono stereo; do
    expected="$work/shipped.raw" options=()
    if [ "$mode" = stereo ]; then expected="$work/shipped-stereo.raw" options=(--stereo); fi
    VORNEL_KERNELS=$kernels wine build-windows/player/vornel_render_embedded.exe "${options[@]}" </dev/null \
      >"$work/shipped-$kernels-$mode.raw" 2>"$work/render.err" \
      || fail "vornel_render_embedded.exe ($kernels, $mode) failed: $(tail -3 "$work/render.err")"
    cmp -s "$expected" "$work/shipped-$kernels-$mode.raw" \
      || fail "the shipped song rendered on Windows with $kernels kernels ($mode) differs from the Linux render"
  done
done
wine build-windows-tiny/player/vornel_render_embedded.exe </dev/null >"$work/shipped-tiny.raw" 2>"$work/render.err" \
  || fail "the size-first vornel_render_embedded.exe failed: $(tail -3 "$work/render.err")"
cmp -s "$work/shipped.raw" "$work/shipped-tiny.raw" \
  || fail "the shipped song rendered by the size-first engine on Windows differs from the Linux render"
echo "Windows renders the shipped song to the Linux samples, mono and stereo, with every kernel table, and mono with the size-first engine"

# vornel.exe renders the test songs to the bytes of the Linux tool, and
# compiles and dumps the shipped song as it does.
for song in data/song.bin tests/songs/*.txt tests/songs/render/*.txt; do
  name=$(basename "$song")
  "$host/tools/vornel" render --quiet "$song" "$work/linux-$name.wav" >/dev/null 2>&1
  wine build-windows/tools/vornel.exe render --quiet "$song" "$work/windows-$name.wav" </dev/null >/dev/null \
    2>"$work/tool.err" || fail "vornel.exe render $song failed: $(tail -3 "$work/tool.err")"
  cmp -s "$work/linux-$name.wav" "$work/windows-$name.wav" || fail "vornel.exe renders $song to other bytes"
done
wine build-windows/tools/vornel.exe compile data/song.txt "$work/song.bin" </dev/null >/dev/null 2>&1 \
  || fail "vornel.exe compile failed"
cmp -s data/song.bin "$work/song.bin" || fail "vornel.exe compiles data/song.txt to other bytes"
wine build-windows/tools/vornel.exe dump data/song.bin - </dev/null 2>/dev/null >"$work/song.txt" \
  || fail "vornel.exe dump failed"
"$host/tools/vornel" dump data/song.bin - 2>/dev/null | cmp -s - "$work/song.txt" || fail "vornel.exe dumps other text"
echo "vornel.exe renders, compiles and dumps as the Linux tool does"

# It writes over neither the song it reads, whatever name reaches the
# file (Windows names ignore case: only the file's identity tells), nor a
# song text.
cp tests/songs/two_voices.txt "$work/first.txt"
"$host/tools/vornel" compile "$work/first.txt" "$work/first.bin"
for command in "compile $work/first.bin $work/FIRST.BIN" "dump $work/first.txt $work/First.txt" \
  "render --quiet data/song.bin $work/first.txt"; do
  if wine build-windows/tools/vornel.exe $command </dev/null >/dev/null 2>"$work/guard.err"; then
    fail "vornel.exe $command: written, not refused"
  fi
  grep -q -- '--force' "$work/guard.err" || fail "vornel.exe $command: $(cat "$work/guard.err")"
done
cmp -s tests/songs/two_voices.txt "$work/first.txt" || fail "vornel.exe changed a song text it refused to write over"
echo "vornel.exe writes over no song text"

for build in build-windows-short build-windows-tiny-short; do
  lines="$work/$build-vornel_player.lines"
  quiet="$work/$build-vornel_quiet.lines"
  [ ! -s "$quiet" ] || fail "$build: vornel_quiet.exe printed: $(head -3 "$quiet")"
  [ "$(head -1 "$lines")" = "Rendered: 0 %" ] || fail "$build: first line: $(head -1 "$lines")"
  [ "$(tail -1 "$lines")" = "Playback ended." ] || fail "$build: last line: $(tail -1 "$lines")"
  grep -q '^Playing: [0-9]* %$' "$lines" || fail "$build: no Playing lines"
  grep -vE '^(Rendered|Playing): [0-9]+ %$|^Playback ended\.$' "$lines" && fail "$build: unexpected line"
done
echo "Windows programs, full and size-first: exit 0, console lines, captured sound equals the render"
