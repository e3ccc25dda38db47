#!/usr/bin/env bash
# Both players, built around the short song, play through ALSA into a file:
# the captured bytes are the render of the same song, the run lasts about
# the song's length, and the console shows what each build shows.
set -euo pipefail
source "$SOURCE_DIR/tests/player/alsa_capture.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"
alsa_capture_config "$WORK_DIR"

song="$SOURCE_DIR/tests/player/songs/short.txt"
"$VORNEL" render --quiet --raw "$song" expected.raw >/dev/null 2>&1
song_ms=$(( $(stat -c %s expected.raw) / 2 * 1000 / 44100 ))

for program in vornel_player vornel_quiet; do
  started=$(now_ms)
  status=0
  ALSA_CAPTURE_FILE="$PWD/$program.raw" "$SHORT_PLAYERS/player/$program" </dev/null >"$program.out" 2>"$program.err" ||
    status=$?
  took=$(( $(now_ms) - started ))
  [ "$status" -eq 0 ] || fail "$program exited with $status"
  cmp expected.raw "$program.raw" || fail "$program: captured sound differs from the render"
  [ "$took" -ge "$song_ms" ] || fail "$program ended after $took ms, before the song's $song_ms ms"
  [ "$took" -le $(( song_ms + 3000 )) ] || fail "$program took $took ms for a song of $song_ms ms"
  [ ! -s "$program.err" ] || fail "$program wrote on standard error: $(cat "$program.err")"
done

[ ! -s vornel_quiet.out ] || fail "vornel_quiet printed: $(head -3 vornel_quiet.out)"
[ "$(head -1 vornel_player.out)" = "Rendered: 0 %" ] || fail "first line: $(head -1 vornel_player.out)"
[ "$(tail -1 vornel_player.out)" = "Playback ended." ] || fail "last line: $(tail -1 vornel_player.out)"
last_playing=$(grep '^Playing' vornel_player.out | tail -1 | tr -dc 0-9)
[ "$last_playing" -ge 100 ] || fail "last Playing line shows $last_playing %"
# Rendered lines, then Playing lines, then the end; nothing else.
grep -vE '^(Rendered|Playing): [0-9]+ %$|^Playback ended\.$' vornel_player.out && fail "unexpected line"
last_rendered=$(grep -n '^Rendered' vornel_player.out | tail -1 | cut -d: -f1)
first_playing=$(grep -n '^Playing' vornel_player.out | head -1 | cut -d: -f1)
[ "$last_rendered" -lt "$first_playing" ] || fail "Rendered lines after Playing lines"
echo "captures equal the render; runs took about $song_ms ms"
