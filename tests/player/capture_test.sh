#!/usr/bin/env bash
# Both players, built around the short songs, play through ALSA into a file:
# the captured bytes are the render of the same song, the run lasts about
# the song's length, and the console shows what each build shows. The fast
# song's rows are so short that the sound, which may run a little ahead of
# the clock, reaches samples still being rendered after vornel_quiet's lead:
# it must wait for them.
set -euo pipefail
source "$SOURCE_DIR/tests/player/alsa_capture.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"
alsa_capture_config "$WORK_DIR"

for song in short fast; do
  "$VORNEL" render --quiet --raw "$SOURCE_DIR/tests/player/songs/$song.txt" "$song.raw" >/dev/null 2>&1
  song_ms=$(( $(stat -c %s "$song.raw") / 2 * 1000 / 44100 ))
  for program in vornel_player vornel_quiet; do
    run="$song-$program"
    started=$(now_ms)
    status=0
    ALSA_CAPTURE_FILE="$PWD/$run.raw" "$SHORT_PLAYERS/$song/$program" </dev/null >"$run.out" 2>"$run.err" ||
      status=$?
    took=$(( $(now_ms) - started ))
    [ "$status" -eq 0 ] || fail "$run exited with $status"
    cmp "$song.raw" "$run.raw" || fail "$run: captured sound differs from the render"
    [ "$took" -ge "$song_ms" ] || fail "$run ended after $took ms, before the song's $song_ms ms"
    [ "$took" -le $(( song_ms + 3000 )) ] || fail "$run took $took ms for a song of $song_ms ms"
    [ ! -s "$run.err" ] || fail "$run wrote on standard error: $(cat "$run.err")"
  done
done

# What the console shows of each song: nothing from vornel_quiet; from
# vornel_player, Rendered lines, then Playing lines, then the end.
for song in short fast; do
  quiet="$song-vornel_quiet.out" verbose="$song-vornel_player.out"
  [ ! -s "$quiet" ] || fail "vornel_quiet printed: $(head -3 "$quiet")"
  [ "$(head -1 "$verbose")" = "Rendered: 0 %" ] || fail "$song: first line: $(head -1 "$verbose")"
  [ "$(tail -1 "$verbose")" = "Playback ended." ] || fail "$song: last line: $(tail -1 "$verbose")"
  last_playing=$(grep '^Playing' "$verbose" | tail -1 | tr -dc 0-9)
  [ "$last_playing" -ge 100 ] || fail "$song: last Playing line shows $last_playing %"
  grep -vE '^(Rendered|Playing): [0-9]+ %$|^Playback ended\.$' "$verbose" && fail "$song: unexpected line"
  last_rendered=$(grep -n '^Rendered' "$verbose" | tail -1 | cut -d: -f1)
  first_playing=$(grep -n '^Playing' "$verbose" | head -1 | cut -d: -f1)
  [ "$last_rendered" -lt "$first_playing" ] || fail "$song: Rendered lines after Playing lines"
done
echo "captures equal the renders"
