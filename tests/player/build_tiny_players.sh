#!/usr/bin/env bash
# Builds the size-first players (-DVORNEL_TINY=ON) with this build's tools,
# as a musician would: around each short test song, kept in
# $SHORT_PLAYERS/<song>/ (for the capture test), and around the shipped
# song into $SHORT_PLAYERS-shipped (for the terminal test).
set -euo pipefail
tiny_build() {  # tiny_build DIR SONG
  cmake -S "$SOURCE_DIR" -B "$1" -G Ninja -DVORNEL_TINY=ON -DVORNEL_WERROR=ON \
    -DVORNEL_HOST_TOOLS="$HOST_BUILD" -DVORNEL_SONG="$2" >/dev/null
  cmake --build "$1" --target vornel_player vornel_quiet >/dev/null
}
for song in fast short; do
  tiny_build "$SHORT_PLAYERS" "$SOURCE_DIR/tests/player/songs/$song.txt"
  mkdir -p "$SHORT_PLAYERS/$song"
  cp "$SHORT_PLAYERS/player/vornel_player" "$SHORT_PLAYERS/player/vornel_quiet" "$SHORT_PLAYERS/$song/"
done
tiny_build "$SHORT_PLAYERS-shipped" "$SOURCE_DIR/data/song.bin"
