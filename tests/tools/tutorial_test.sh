#!/usr/bin/env bash
# docs/tutorial.md stays true: every whole song it shows (a code block
# beginning with "# first.txt, step") is a playable song without a
# warning, the slide it explains goes on over the rows that repeat its
# letter, the last song gives the stems the tutorial names, and the pan
# of the stereo step moves the sides and leaves the mono output alone.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1

awk '/^```$/ { if (inside) { inside = 0; close(file) } else { inside = 1; n += 1; file = "block" n ".txt" } next }
     inside { print > file }' "$SOURCE_DIR/docs/tutorial.md"
songs=()
for block in block*.txt; do
    head -1 "$block" | grep -q '^# first.txt, step' && songs+=("$block")
done
check "the tutorial shows three whole songs" test "${#songs[@]}" -eq 3
for song in "${songs[@]}"; do
    check "$(head -1 "$song") compiles" "$VORNEL" compile "$song" "$song.bin" 2> "$song.err"
    check "$(head -1 "$song") has no warning: $(cat "$song.err")" test ! -s "$song.err"
done
last="${songs[${#songs[@]}-1]}"
# The slide's rows with S00 are heard: without them it stops short.
grep -v '^0[56] | \.\.\. \.\. S00$' "$last" > without-s00.txt
check "the last song has two rows of S00" test $(($(wc -l < "$last") - $(wc -l < without-s00.txt))) -eq 2
"$VORNEL" render --quiet "$last" with.wav > /dev/null
"$VORNEL" render --quiet without-s00.txt without.wav > /dev/null
check "the rows of S00 change the sound" test -n "$(cmp with.wav without.wav)"
"$VORNEL" render --quiet --stems stems "$last" > /dev/null
check "the last song's stems" test "$(cd stems && echo *)" = "channel-1.wav channel-2.wav channel-3.wav"
"$VORNEL" render --quiet --start 2 --end 3 "$last" answer.wav > /dev/null
check "render --start 2 --end 3" test -s answer.wav
# The stereo step's row, in the last song: the sides change, the mono
# output does not.
row=$(cat block*.txt | grep -m1 '^00 | A-4 01 P')
check "the stereo step shows its row" test -n "$row"
sed "s/^00 | A-4 01 | A-2 02 VFF | C-4 03$/$row/" "$last" > panned.txt
check "the row replaces the last song's first" test -n "$(cmp "$last" panned.txt)"
for mode in mono stereo; do
    options=()
    [ "$mode" = mono ] || options=(--stereo)
    "$VORNEL" render --quiet --raw "${options[@]}" "$last" "last-$mode.raw" > /dev/null
    "$VORNEL" render --quiet --raw "${options[@]}" panned.txt "panned-$mode.raw" > /dev/null
done
check "pan leaves the mono output as it was" cmp -s last-mono.raw panned-mono.raw
check "pan moves the stereo sides" test -n "$(cmp last-stereo.raw panned-stereo.raw)"

finish
