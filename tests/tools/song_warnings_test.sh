#!/usr/bin/env bash
# compile, info and play warn about what a song holds by a slip (here a
# note on an instrument the song does not define, and a pattern no order
# entry plays) with its place, and do their work as without it: the same
# exit status, the block written, the song played. A song without a slip
# gets no word.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$SOURCE_DIR/tests/player/alsa_capture.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1
alsa_capture_config "$WORK_DIR"

cat > slips.txt <<'SONG'
instrument 1 = osc sine freq=440 h1=1 { 1: pitch }
pattern 0 rows=2
00 | A-4 01 | C-5 04
pattern 1 rows=2
tempo 2000
volume 100
order 0
SONG
undefined="pattern 0, row 0, channel 2 (order entry 0): a note on instrument 4, which the song does not define"
unplayed="pattern 1: no order entry plays it"

"$VORNEL" compile slips.txt slips.bin 2> compile.err
check "compile: exit status 0" test $? -eq 0
check "compile: the block is written" test -s slips.bin
check "compile: warns of the undefined instrument" grep -qF "slips.txt: warning: $undefined" compile.err
check "compile: warns of the unplayed pattern" grep -qF "slips.txt: warning: $unplayed" compile.err
check "compile: nothing else on standard error" test "$(wc -l < compile.err)" -eq 2

"$VORNEL" info slips.bin > info.out 2> info.err
check "info: exit status 0" test $? -eq 0
check "info: counts the warnings" grep -qx "warnings: 2" info.out
check "info: lists them" grep -qxF "  $unplayed" info.out
check "info: nothing on standard error" test ! -s info.err

ALSA_CAPTURE_FILE="$PWD/slips.raw" "$VORNEL" play slips.txt < /dev/null > play.out 2> play.err
check "play: exit status 0" test $? -eq 0
check "play: warns before playing" grep -qF "slips.txt: warning: $undefined" play.err
check "play: plays to the end" grep -qx "Playback ended." play.out

"$VORNEL" compile "$SOURCE_DIR/tests/songs/two_voices.txt" clean.bin 2> clean.err
check "a song without a slip: no word" test ! -s clean.err

finish
