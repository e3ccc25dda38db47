#!/usr/bin/env bash
# Builds both players around the short test song, the way a musician embeds
# their own: a separate build of the project with -DVORNEL_SONG.
set -euo pipefail
cmake -S "$SOURCE_DIR" -B "$SHORT_PLAYERS" -G Ninja -DVORNEL_WERROR=ON -DVORNEL_TESTS=OFF \
  -DVORNEL_BENCHMARKS=OFF -DVORNEL_SONG="$SOURCE_DIR/tests/player/songs/short.txt" >/dev/null
cmake --build "$SHORT_PLAYERS" --target vornel_player vornel_quiet >/dev/null
