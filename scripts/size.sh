#!/usr/bin/env bash
# The players' sizes: for vornel_player and vornel_quiet of each build (the
# full build and the size-first one, -DVORNEL_TINY=ON; for Linux and,
# cross-built with mingw-w64, for Windows), all with the shipped song:
#   bytes        the program as built
#   stripped     without its symbols and debugging information
#   engine code  bytes of the engine's functions (synth/, song/, sequencer/),
#                counted in the linker's map file beside the program (for
#                the size-first build, in the map of a link of the same
#                objects without the link-time optimiser)
#   xz -9e       the stripped program compressed, as a stand-in for an
#                executable packer
# as a Markdown table (README.md shows it); then the library's example
# programs (examples/), built against build/'s libraries installed into a
# scratch prefix, with the shipped song: render_song (libvornel.a, linked
# with --gc-sections) and play_song_tiny (libvornel_tiny.a, size first).
# Builds what is missing or out
# of date in build/, build-windows/, build-tiny/ and build-windows-tiny/
# (the cross and size-first builds take their tools from build/);
# --no-build measures what is there.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
case "${1:-}" in
  --no-build) build=0 ;;
  "") ;;
  *) echo "usage: $0 [--no-build]" >&2; exit 2 ;;
esac

jobs=$(nproc)
windows=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
# directory:system:kind:configure options
builds=(
  "build:Linux:full:"
  "build-tiny:Linux:tiny:-DVORNEL_TINY=ON"
  "build-windows:Windows:full:${windows[*]}"
  "build-windows-tiny:Windows:tiny:-DVORNEL_TINY=ON ${windows[*]}"
)

if [ "$build" = 1 ]; then
  for entry in "${builds[@]}"; do
    IFS=: read -r dir system kind options <<<"$entry"
    if [ ! -f "$dir/build.ninja" ]; then
      # shellcheck disable=SC2086
      cmake -S . -B "$dir" -G Ninja $options -DVORNEL_HOST_TOOLS=build >/dev/null
    fi
    if [ "$dir" = build ]; then
      nice cmake --build "$dir" -j "$jobs" --target vornel_player vornel_quiet vornel_embed vornel libvornel \
        libvornel_tiny >/dev/null
    else
      nice cmake --build "$dir" -j "$jobs" --target vornel_player vornel_quiet >/dev/null
    fi
  done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Bytes of engine code in a map file: the input sections of code from the
# engine's libraries (the full build) or object library (the size-first
# build).
engine_code() {
  awk '
    function hex(text,    i, value) {
      value = 0
      text = tolower(substr(text, 3))
      for (i = 1; i <= length(text); i++) {
        value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
      }
      return value
    }
    function count(size, file) {
      if (file ~ /libvornel_(notes|synth|song|sequencer)\.a\(|vornel_engine\.dir\//) {
        total += hex(size)
      }
    }
    /^Linker script and memory map/ { mapped = 1 }
    !mapped { next }
    # A long section name stands alone; its address, size and file follow.
    /^ \.text[^ ]*$/ { pending = 1; next }
    /^ \.text[^ ]* +0x/ { count($3, $4); pending = 0; next }
    /^ +0x[0-9a-f]+ +0x[0-9a-f]+ / && pending { count($2, $3) }
    { pending = 0 }
    END { print total + 0 }
  ' "$1"
}

# The map of a size-first program linked again from the same objects
# without the link-time optimiser, which would blend the engine's code into
# the player's functions (the objects carry code made both ways).
plain_map() {
  local command
  command=$(ninja -C "$1" -t commands "$2" | tail -1)
  command=${command//-flto /-fno-lto }
  command=$(sed -E "s#-Wl,-Map=[^ ]+#-Wl,-Map=$work/plain.map#; s# -o [^ ]+ # -o $work/plain #" <<<"$command")
  (cd "$1" && eval "$command") >/dev/null
  echo "$work/plain.map"
}

echo "| program | build | system | bytes | stripped | engine code | xz -9e |"
echo "|---|---|---|--:|--:|--:|--:|"
for entry in "${builds[@]}"; do
  IFS=: read -r dir system kind options <<<"$entry"
  tools=""
  suffix=""
  if [ "$system" = Windows ]; then
    tools=x86_64-w64-mingw32-
    suffix=.exe
  fi
  for program in vornel_player vornel_quiet; do
    file="$dir/player/$program$suffix"
    if [ ! -f "$file" ]; then
      echo "| $program | $kind | $system | (not built) | | | |"
      continue
    fi
    "${tools}strip" -o "$work/stripped" "$file"
    bytes=$(stat -c %s "$file")
    stripped=$(stat -c %s "$work/stripped")
    map="$file.map"
    if [ "$kind" = tiny ]; then
      map=$(plain_map "$dir" "player/$program$suffix")
    fi
    engine=$(engine_code "$map")
    packed=$(xz -9e -c "$work/stripped" | wc -c)
    echo "| $program | $kind | $system | $bytes | $stripped | $engine | $packed |"
  done
done

# The library's examples, Linux.
echo
echo "| program | library | system | bytes | stripped | xz -9e |"
echo "|---|---|---|--:|--:|--:|"
if [ -f build/libvornel/libvornel.a ] && [ -f build/libvornel/libvornel_tiny.a ] && [ -x build/tools/vornel ]; then
  cmake --install build --prefix "$work/prefix" >/dev/null
  mkdir "$work/song"
  build/tools/vornel compile --format c --name block data/song.bin "$work/song/song.h" 2>/dev/null
  cmake -S examples -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" -DSONG_DIR="$work/song" >/dev/null
  cmake --build "$work/examples" >/dev/null
  for entry in render_song:libvornel.a play_song_tiny:libvornel_tiny.a; do
    IFS=: read -r program library <<<"$entry"
    file="$work/examples/$program"
    strip -o "$work/stripped" "$file"
    echo "| $program | $library | Linux | $(stat -c %s "$file") | $(stat -c %s "$work/stripped") |" \
      "$(xz -9e -c "$work/stripped" | wc -c) |"
  done
else
  echo "| render_song, play_song_tiny | | Linux | (not built) | | |"
fi
