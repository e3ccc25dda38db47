#!/usr/bin/env bash
# vornel_render_embedded writes the embedded song as `vornel render --raw`
# does, and with --stereo as `vornel render --stereo --raw` does; it refuses
# any other argument with a one-line usage and status 1.
set -euo pipefail
source "$SOURCE_DIR/tests/player/alsa_capture.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR"

for mode in mono stereo; do
  options=()
  [ "$mode" = mono ] || options=(--stereo)
  "$VORNEL" render --quiet --raw "${options[@]}" "$EMBEDDED_SONG" "$mode.expected.raw" >/dev/null
  "$RENDER_EMBEDDED" "${options[@]}" >"$mode.raw" || fail "$mode: exited with $?"
  cmp "$mode.expected.raw" "$mode.raw" || fail "$mode: the samples differ from vornel render's"
done

status=0
"$RENDER_EMBEDDED" --loud >out.raw 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "--loud: exit status $status"
[ ! -s out.raw ] || fail "--loud: wrote samples"
[ "$(wc -l <err.txt)" -eq 1 ] || fail "--loud: $(cat err.txt)"
echo "vornel_render_embedded renders as vornel render, mono and stereo"
