#!/usr/bin/env bash
# `vornel play` through ALSA into a file, its output not a terminal: with
# --start, --mute and --solo the captured sound equals `vornel render` of
# the same part and channels; without options it plays as vornel_player
# does. Each run exits 0, prints vornel_player's kind of lines and nothing
# on standard error.
set -euo pipefail
source "$SOURCE_DIR/tests/player/alsa_capture.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"
alsa_capture_config "$WORK_DIR"

song="$SOURCE_DIR/tests/player/songs/arranged.txt"

# play_and_compare NAME OPTIONS...: plays with the options and renders with
# the same ones.
play_and_compare() {
  local name=$1
  shift
  "$VORNEL" render --quiet --raw "$@" "$song" "$name.expected.raw" >/dev/null
  local status=0
  ALSA_CAPTURE_FILE="$PWD/$name.raw" "$VORNEL" play "$@" "$song" </dev/null >"$name.out" 2>"$name.err" || status=$?
  [ "$status" -eq 0 ] || fail "$name: exited with $status: $(cat "$name.err")"
  cmp "$name.expected.raw" "$name.raw" || fail "$name: captured sound differs from the render"
  [ ! -s "$name.err" ] || fail "$name: wrote on standard error: $(cat "$name.err")"
  [ "$(tail -1 "$name.out")" = "Playback ended." ] || fail "$name: last line: $(tail -1 "$name.out")"
  grep -vE '^(Rendered|Playing): [0-9]+ %$|^Playback ended\.$' "$name.out" && fail "$name: unexpected line"
  return 0
}

play_and_compare start-mute --start 2 --mute 3
# From entry 2 on, 4 entries in all: the first line shows where it began,
# at 50 %; by the time it is printed some of the song may have played (on
# a busy machine, a good part of it), but not the next entry's quarter.
head -1 start-mute.out | grep -qE '^Playing: (5[0-9]|6[0-9]|7[0-4]) %$' ||
  fail "start-mute: first line: $(head -1 start-mute.out)"
play_and_compare row-solo --start 1:10 --solo 1,3 --mute 1

# No option: vornel_player's way, Rendered lines first.
play_and_compare plain
[ "$(head -1 plain.out)" = "Rendered: 0 %" ] || fail "plain: first line: $(head -1 plain.out)"
echo "captures equal the renders"
