#!/usr/bin/env bash
# The build refuses a song that fails to read or breaks the limits, before
# it is ever embedded; a good song text is embedded as its block.
set -euo pipefail
source "$SOURCE_DIR/tests/player/alsa_capture.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"

printf 'pattern 0 rows=4\ntempo 0\nvolume 80\norder 0\n' >tempo0.txt
printf 'pattern 0 rows=4\ntempo 100\nvolume 80\norder 0 3\n' >bad-order.txt
printf 'pattern 0 rows=4\ntempo 100\nvolume 80\n' >no-order.txt
head -c 40 "$SOURCE_DIR/data/song.bin" >cut.bin
for song in tempo0.txt bad-order.txt no-order.txt cut.bin missing.bin; do
  if "$EMBED" "$song" out.cpp 2>err.txt; then fail "$song was embedded"; fi
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "$song: not one line: $(cat err.txt)"
  [ ! -e out.cpp ] || fail "$song: output written"
done

"$EMBED" "$SOURCE_DIR/tests/player/songs/short.txt" out.cpp
"$VORNEL" compile "$SOURCE_DIR/tests/player/songs/short.txt" short.bin
grep -q "embeddedSongLength = $(stat -c %s short.bin);" out.cpp || fail "length of the embedded block"

# And the build itself stops on such a song: the short players' build,
# pointed at it, fails and leaves no program; then it is put back.
good_song="$SOURCE_DIR/tests/player/songs/short.txt"
restore() { cmake -S "$SOURCE_DIR" -B "$SHORT_PLAYERS" -DVORNEL_SONG="$good_song" >/dev/null &&
            cmake --build "$SHORT_PLAYERS" --target vornel_player vornel_quiet >/dev/null; }
trap restore EXIT
cmake -S "$SOURCE_DIR" -B "$SHORT_PLAYERS" -DVORNEL_SONG="$PWD/tempo0.txt" >configure.log
if cmake --build "$SHORT_PLAYERS" --target vornel_player >build.log 2>&1; then
  fail "a player was built around a song with tempo 0"
fi
grep -q "tempo" build.log || fail "the build did not say why: $(tail -5 build.log)"
if cmake -S "$SOURCE_DIR" -B "$SHORT_PLAYERS" -DVORNEL_SONG="$PWD/missing.txt" >missing.log 2>&1; then
  fail "configured with a missing song"
fi
grep -q "VORNEL_SONG" missing.log || fail "the configure did not name VORNEL_SONG"
echo "bad songs refused"
