#!/usr/bin/env bash
# `vornel play` through ALSA into a file, its output not a terminal: by
# default the captured sound equals `vornel render --stereo --raw` (the
# sides interleaved), with --mono the mono render; with --start, --mute and
# --solo, the render of the same part and channels. With --mono and no
# other option it plays as vornel_player does. Each run exits 0, prints
# vornel_player's kind of lines and nothing on standard error.
set -euo pipefail
source "$SOURCE_DIR/tests/player/alsa_capture.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"
alsa_capture_config "$WORK_DIR"

song="$SOURCE_DIR/tests/player/songs/arranged.txt"

# play_and_compare NAME stereo|mono OPTIONS...: plays with the options
# (and --mono) and renders with the same ones (and --stereo).
play_and_compare() {
  local name=$1 mode=$2
  shift 2
  local render=(--raw) play=()
  if [ "$mode" = stereo ]; then render+=(--stereo); else play+=(--mono); fi
  "$VORNEL" render --quiet "${render[@]}" "$@" "$song" "$name.expected.raw" >/dev/null
  local status=0
  ALSA_CAPTURE_FILE="$PWD/$name.raw" "$VORNEL" play "${play[@]}" "$@" "$song" </dev/null >"$name.out" 2>"$name.err" ||
    status=$?
  [ "$status" -eq 0 ] || fail "$name: exited with $status: $(cat "$name.err")"
  cmp "$name.expected.raw" "$name.raw" || fail "$name: captured sound differs from the render"
  [ ! -s "$name.err" ] || fail "$name: wrote on standard error: $(cat "$name.err")"
  [ "$(tail -1 "$name.out")" = "Playback ended." ] || fail "$name: last line: $(tail -1 "$name.out")"
  grep -vE '^(Rendered|Playing): [0-9]+ %$|^Playback ended\.$' "$name.out" && fail "$name: unexpected line"
  return 0
}

for mode in stereo mono; do
  play_and_compare "start-mute-$mode" "$mode" --start 2 --mute 3
  # From entry 2 on, 4 entries in all: the first line shows where it
  # began, at 50 %; by the time it is printed some of the song may have
  # played (on a busy machine, a good part of it), but not the next
  # entry's quarter.
  head -1 "start-mute-$mode.out" | grep -qE '^Playing: (5[0-9]|6[0-9]|7[0-4]) %$' ||
    fail "start-mute-$mode: first line: $(head -1 "start-mute-$mode.out")"
  play_and_compare "row-solo-$mode" "$mode" --start 1:10 --solo 1,3 --mute 1
done

# No option: stereo, two samples a frame.
play_and_compare plain stereo
# --mono alone: vornel_player's way, Rendered lines first.
play_and_compare plain-mono mono
[ "$(head -1 plain-mono.out)" = "Rendered: 0 %" ] || fail "plain-mono: first line: $(head -1 plain-mono.out)"
[ "$(stat -c %s plain.raw)" -eq $((2 * $(stat -c %s plain-mono.raw))) ] ||
  fail "plain: $(stat -c %s plain.raw) bytes, mono $(stat -c %s plain-mono.raw)"
echo "captures equal the renders"
