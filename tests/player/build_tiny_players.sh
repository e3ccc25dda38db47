#!/usr/bin/env bash
# Builds the size-first players (-DVORNEL_TINY=ON) with this build's tools,
# as a musician would: around the short test song into $SHORT_PLAYERS (for
# the capture test) and around the shipped song into $SHORT_PLAYERS-shipped
# (for the terminal test).
set -euo pipefail
for build in "$SHORT_PLAYERS:$SOURCE_DIR/tests/player/songs/short.txt" "$SHORT_PLAYERS-shipped:$SOURCE_DIR/data/song.bin"; do
  cmake -S "$SOURCE_DIR" -B "${build%%:*}" -G Ninja -DVORNEL_TINY=ON -DVORNEL_WERROR=ON \
    -DVORNEL_HOST_TOOLS="$HOST_BUILD" -DVORNEL_SONG="${build#*:}" >/dev/null
  cmake --build "${build%%:*}" --target vornel_player vornel_quiet >/dev/null
done
