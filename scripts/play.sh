#!/usr/bin/env bash
# Builds vornel and plays the built-in song, or the song and `vornel play`
# options given:
#   scripts/play.sh                          the built-in song
#   scripts/play.sh my-song.txt --watch      a song of yours, heard again at each save
# On a terminal it shows a status line and takes keys: space pauses, the
# arrows jump between order entries, 1-8 mute channels, q or Escape stops.
# Installs only what building and playing need; scripts/test.sh the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh play
cmake -S . -B build -G Ninja -DVORNEL_TESTS=OFF -DVORNEL_BENCHMARKS=OFF >/dev/null
cmake --build build --target vornel vornel_player
[ $# -gt 0 ] || set -- data/song.bin
exec build/tools/vornel play "$@"
