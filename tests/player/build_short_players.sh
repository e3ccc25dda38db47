#!/usr/bin/env bash
# Builds both players around the short test songs, the way a musician embeds
# their own: a separate build of the project with -DVORNEL_SONG (and the
# sanitizer of the build that runs the tests, VORNEL_SANITIZE). The players
# of each song are kept in $SHORT_PLAYERS/<song>/; the build is left
# configured for short.txt.
set -euo pipefail
players_for() {  # players_for SONG: build both players around tests/player/songs/SONG.txt
  cmake -S "$SOURCE_DIR" -B "$SHORT_PLAYERS" -G Ninja -DVORNEL_WERROR=ON -DVORNEL_TESTS=OFF \
    -DVORNEL_BENCHMARKS=OFF -DVORNEL_SANITIZE="${VORNEL_SANITIZE:-OFF}" \
    -DVORNEL_SONG="$SOURCE_DIR/tests/player/songs/$1.txt" >/dev/null
  cmake --build "$SHORT_PLAYERS" --target vornel_player vornel_quiet >/dev/null
  mkdir -p "$SHORT_PLAYERS/$1"
  cp "$SHORT_PLAYERS/player/vornel_player" "$SHORT_PLAYERS/player/vornel_quiet" "$SHORT_PLAYERS/$1/"
}
players_for fast
players_for short
