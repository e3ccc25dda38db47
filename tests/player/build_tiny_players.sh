#!/usr/bin/env bash
# Builds the size-first players (-DVORNEL_TINY=ON) with this build's tools,
# as a musician would: around each short test song, kept in
# $SHORT_PLAYERS/<song>/ (for the capture test), and around the shipped
# song into $SHORT_PLAYERS-shipped (for the terminal test). The shipped
# song's players are configured as many users do, with a Release build
# type, the short songs' with none: either way each program must fit in
# 32 kB. The documented comparison build with the block rendering
# (-DVORNEL_TINY_RENDER=blocks) must build too.
set -euo pipefail
tiny_build() {  # tiny_build DIR SONG [CMAKE OPTION...]
  local dir=$1 song=$2
  shift 2
  cmake -S "$SOURCE_DIR" -B "$dir" -G Ninja -DVORNEL_TINY=ON -DVORNEL_WERROR=ON \
    -DVORNEL_HOST_TOOLS="$HOST_BUILD" -DVORNEL_SONG="$song" "$@" >/dev/null
  cmake --build "$dir" --target vornel_player vornel_quiet >/dev/null
}
fits() {  # fits PROGRAM...
  local program size
  for program in "$@"; do
    size=$(stat -c %s "$program")
    if [ "$size" -gt 32768 ]; then
      echo "FAIL: $program is $size bytes, more than 32 kB" >&2
      exit 1
    fi
  done
}
for song in fast short; do
  tiny_build "$SHORT_PLAYERS" "$SOURCE_DIR/tests/player/songs/$song.txt"
  mkdir -p "$SHORT_PLAYERS/$song"
  cp "$SHORT_PLAYERS/player/vornel_player" "$SHORT_PLAYERS/player/vornel_quiet" "$SHORT_PLAYERS/$song/"
done
tiny_build "$SHORT_PLAYERS-shipped" "$SOURCE_DIR/data/song.bin" -DCMAKE_BUILD_TYPE=Release
fits "$SHORT_PLAYERS"/{fast,short}/vornel_{player,quiet} "$SHORT_PLAYERS-shipped"/player/vornel_{player,quiet}
tiny_build "$SHORT_PLAYERS-blocks" "$SOURCE_DIR/tests/player/songs/short.txt" -DVORNEL_TINY_RENDER=blocks
