#!/usr/bin/env bash
# vornel render --start/--end/--mute/--solo/--stems: a part of a song and
# some of its channels, each exactly the corresponding samples of a render.
# Runs with VORNEL, SOURCE_DIR and WORK_DIR set (see CMakeLists.txt).
set -uo pipefail

song="$SOURCE_DIR/tests/player/songs/arranged.txt"  # 4 entries of 64 rows, 660 samples a row
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
rm -rf "$WORK_DIR" && mkdir -p "$WORK_DIR" && cd "$WORK_DIR" || exit 1

render() { "$VORNEL" render --quiet --raw "$@" > /dev/null; }
# part FILE FIRST_SAMPLE [COUNT]: samples of a raw file.
part() {
    if [ $# -eq 3 ]; then tail -c +$(($2 * 2 + 1)) "$1" | head -c $(($3 * 2)); else tail -c +$(($2 * 2 + 1)) "$1"; fi
}
row=660
entry=$((64 * row))

render "$song" whole.raw
check "the whole song" test "$(stat -c %s whole.raw)" -eq $((4 * entry * 2))

# From an order entry (or a row of one) on: the whole song's samples from
# there, for every entry; up to --end: those before it.
for e in 0 1 2 3; do
    render --start "$e" "$song" "start$e.raw"
    check "--start $e is the whole song from entry $e's first sample" cmp -s "start$e.raw" <(part whole.raw $((e * entry)))
done
render --start 2:17 "$song" start2-17.raw
check "--start 2:17" cmp -s start2-17.raw <(part whole.raw $((2 * entry + 17 * row)))
render --start 1:5 --end 2:40 "$song" middle.raw
check "--start 1:5 --end 2:40" cmp -s middle.raw <(part whole.raw $((entry + 5 * row)) $((entry - 5 * row + 40 * row)))
render --end 4 "$song" toend.raw
check "--end at the song's end" cmp -s toend.raw whole.raw
"$VORNEL" render --start 3 "$song" start3.wav > start3.txt
check "WAV of a part: header and samples" cmp -s <(tail -c +45 start3.wav) start3.raw
check "summary of a part" grep -q ': 0:00.96, peak ' start3.txt

# Channels: solo wins over mute; muting every channel that plays leaves
# silence; a mute changes the sound.
render --mute 3 --start 2 "$song" mute3.raw
check "--mute 3 changes the sound" bash -c "! cmp -s mute3.raw start2.raw"
render --solo 1 "$song" solo1.raw
render --solo 1 --mute 1,2 "$song" solo1-muted.raw
check "solo wins over mute" cmp -s solo1.raw solo1-muted.raw
render --mute 1,2,3 "$song" silent.raw
check "every channel muted is silence" cmp -s silent.raw <(head -c $((4 * entry * 2)) /dev/zero)

# Stems: one per channel that plays notes (1 to 3 here), each the --solo
# render of its channel, with the range and the channels asked for.
"$VORNEL" render --quiet --stems stems "$song" > stems.txt
check "stems: one per channel that plays" test "$(cd stems && echo *)" = "channel-1.wav channel-2.wav channel-3.wav"
for c in 1 2 3; do
    "$VORNEL" render --quiet --solo "$c" "$song" "solo$c.wav" > /dev/null
    check "stem $c is the --solo $c render" cmp -s "stems/channel-$c.wav" "solo$c.wav"
done
check "a summary line per stem" test "$(grep -c '^stems/channel-[123].wav: 0:03.83, peak' stems.txt)" -eq 3
"$VORNEL" render --quiet --raw --start 1 --end 3 --mute 2 --stems rawstems "$song" mix.raw > /dev/null
check "stems honour the range, the mutes and --raw" test "$(cd rawstems && echo *)" = "channel-1.raw channel-3.raw"
render --start 1 --end 3 --solo 3 "$song" solo3-part.raw
check "a raw stem of a part" cmp -s rawstems/channel-3.raw solo3-part.raw
render --start 1 --end 3 --mute 2 "$song" mix-part.raw
check "the mix beside the stems" cmp -s mix.raw mix-part.raw

# Failures: one line and status 1 for a place the song does not have, 2
# for an option that is not well formed; nothing written.
expect_failure() {  # expect_failure NAME STATUS PATTERN ARGS...
    local name=$1 status=$2 pattern=$3
    shift 3
    rm -rf out && mkdir out
    "$VORNEL" render --quiet "$@" > /dev/null 2> failure.txt
    local actual=$?
    check "$name: status $status" test "$actual" -eq "$status"
    check "$name: message" grep -q -- "$pattern" failure.txt
    if [ "$status" -eq 1 ]; then
        check "$name: one line" test "$(wc -l < failure.txt)" -eq 1
    fi
    check "$name: nothing written" test -z "$(ls -A out)"
}
expect_failure "entry past the order list" 1 "--start 4: order entry 4 does not exist: the order list has 4 entries (0 to 3)" \
    --start 4 "$song" out/x.wav
expect_failure "row past the pattern" 1 "--start 1:64: row 64 does not exist: order entry 1 plays pattern 1, which has 64 rows" \
    --start 1:64 "$song" out/x.wav
expect_failure "end before start" 1 "--end 1: not after the start (2)" --start 2 --end 1 "$song" out/x.wav
expect_failure "end at the start" 1 "not after the start" --start 2 --end 2:0 "$song" out/x.wav
expect_failure "end past the end" 1 "--end 4:1: " --end 4:1 "$song" out/x.wav
expect_failure "malformed place" 2 "ORDER or ORDER:ROW" --start 1-2 "$song" out/x.wav
expect_failure "channel 0" 2 "channel numbers 1 to 8" --mute 0 "$song" out/x.wav
expect_failure "channel 9" 2 "channel numbers 1 to 8" --solo 1,9 "$song" out/x.wav
expect_failure "neither OUT nor --stems" 2 "OUT" "$song"
expect_failure "no channel heard plays" 1 "no channel that plays notes is heard" --solo 5 --stems out/stems "$song"
touch out/file
"$VORNEL" render --quiet --stems out/file "$song" > /dev/null 2> failure.txt
check "stems into a file: status 1" test $? -eq 1
check "stems into a file: message" grep -q "out/file: not a folder" failure.txt

finish
